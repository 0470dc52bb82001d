// Self-test entry points of library modules this configuration does not
// contain. Nothing calls them; they do nothing.
#pragma once

inline void Allocators_TestAll() {}
inline void DynamicCast_TestAll() {}
inline void Multilist_TestAll() {}
inline void NewAllocator_TestAll() {}
inline void safe_ptr_test_all() {}
inline void auto_ptr2_test_all() {}
inline int  CInlineGlobalLister_TestAll() { return 0; }
inline int  CInlineList_TestAll() { return 0; }
inline int  CSimpleInlineFrontList_TestAll() { return 0; }
inline int  CInlineSinglyLinkedList_TestAll() { return 0; }

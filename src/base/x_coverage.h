// Fuzz builds count the branches taken and trace the values compared in
// instrumented code. A small helper whose branches say nothing of the data
// it is handed (a case-blind compare, an upper-case copy) is left out with
// X_NO_COVERAGE: in its tight loops the tracing cost more than the work.
#pragma once

#if defined(__has_feature)
#if __has_feature(coverage_sanitizer)
#define X_COVERAGE_BUILD 1
#define X_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#endif
#endif
#ifndef X_NO_COVERAGE
#define X_NO_COVERAGE
#endif

// Level-text "Path" and "NavData" blocks from OBJ polylines and edges, and a
// dump that reads level text through the engine's readers.
#pragma once

#include <string>

// One "Path" block per "l" polyline (a polyline ending where it began is
// closed). Speed > 0 writes "p_nm" 1 with that speed on every node;
// otherwise every segment takes 1 second.
bool PATHNAV_WritePaths(const std::string& obj, float speed, std::string& out, std::string& error);
// One "NavData" block: a node per vertex, a link per "l" edge; the edges
// of polylines under an "o" or "g" named "Type<N>" are links of type N.
bool PATHNAV_WriteNav(const std::string& obj, std::string& out, std::string& error);
// Times, coefficients, nodes, links and connections of the blocks in level
// text, naming any index that points at nothing.
bool PATHNAV_Dump(const std::string& text, std::string& out, std::string& error);

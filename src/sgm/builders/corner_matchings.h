#pragma once
// The eight symmetries of the unit parameter square as corner matchings:
// matching k (the surface orientation code k) pairs corner c of one face
// with corner kCornerMatch[k][c - 1] of the other; corners 1 (0, 0),
// 2 (0, 1), 3 (1, 1), 4 (1, 0).
inline constexpr int kCornerMatch[8][4] = {{1, 2, 3, 4}, {1, 4, 3, 2}, {2, 1, 4, 3}, {2, 3, 4, 1},
                                           {3, 4, 1, 2}, {3, 2, 1, 4}, {4, 1, 2, 3}, {4, 3, 2, 1}};

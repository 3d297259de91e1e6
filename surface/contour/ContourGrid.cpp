/*
 * Contours the current surface, either on its elevation grid or by handing it to the triangle
 * contourer. For each level, the defined cells in rows the level can cross get a four-bit code of
 * the corners below it. From a cell with a code, the contour is followed backwards to its start
 * and then traced forwards into a polyline, using up codes on the way. Codes and row ranges live
 * in one run object shared by all levels of a grid. Contours run with the above-level ground on
 * their right, and the closing walk along the border of the defined nodes depends on that
 * direction.
 */
#include "surface/contour/ContourGrid.h"

#include "surface/contour/ContourOutput.h"
#include "surface/contour/ContourTin.h"
#include "surface/engine/SurfaceEngine.h"
#include "surface/tin/Grid.h"
#include "surface/tin/TriGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The order matters: opposite edges differ by 2, so (e + 2) % 4 names the same edge as seen from
// the neighbouring cell.
enum Edge { Bottom = 0, Left = 1, Top = 2, Right = 3 };

// One directed stretch of contour through a cell: the edge it enters by, the edge it leaves by and
// the step to the next cell. With only the lower left corner below the level (code 1), it enters
// at the bottom, leaves at the left and steps to i - 1, keeping the low corner on its left.
struct Piece {
  int8_t enter, leave, di, dj;
};
// Indexed by the one-piece codes; saddles (6, 9) and 0, 15 carry none.
constexpr Piece kPiece[16] = {{-1, -1, 0, 0},      {Bottom, Left, -1, 0}, {Right, Bottom, 0, -1}, {Right, Left, -1, 0},
                              {Left, Top, 0, 1},   {Bottom, Top, 0, 1},   {-1, -1, 0, 0},         {Right, Top, 0, 1},
                              {Top, Right, 1, 0},  {-1, -1, 0, 0},        {Top, Bottom, 0, -1},   {Top, Left, -1, 0},
                              {Left, Right, 1, 0}, {Bottom, Right, 1, 0}, {Left, Bottom, 0, -1},  {-1, -1, 0, 0}};

// A saddle cell holds two pieces, and this gives the other one. Pieces 1 and 8 cut off the two low
// corners of a code 9 cell, 11 and 13 its two high corners; 2 with 4 and 7 with 14 do the same for
// code 6.
int partner(int piece) {
  switch (piece) {
    case 1: return 8;
    case 8: return 1;
    case 2: return 4;
    case 4: return 2;
    case 7: return 14;
    case 14: return 7;
    case 11: return 13;
    case 13: return 11;
    default: return 0;
  }
}

// True for codes with exactly one piece. It also keeps the -1 entries of kPiece from being used as
// edges.
bool one_piece(int code) { return code >= 1 && code <= 14 && code != 6 && code != 9; }

struct GridTracer {
  const SurfaceRecord* s;
  GridContourRun& run;
  const double* X;
  const double* Y;
  int nx, ny;
  float L;
  double level;

  float node(int i, int j) const { return s->grid[size_t(j) * size_t(nx + 1) + size_t(i)]; }
  uint8_t& cell(int i, int j) { return run.cells[size_t(j) * size_t(nx) + size_t(i)]; }
  bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < nx && j < ny; }

  // The crossing on edge e of cell (i, j), which holds the nodes of the real edge between
  // (ni, nj)'s cells; the position is expressed from cell (ci, cj).
  RPOINT crossing(int ei, int ej, int e, int ci, int cj) const {
    int ai, aj, bi, bj;
    double sp;
    switch (e) {
      case Bottom: ai = ei, aj = ej, bi = ei + 1, bj = ej, sp = s->grid_dx; break;
      case Top: ai = ei, aj = ej + 1, bi = ei + 1, bj = ej + 1, sp = s->grid_dx; break;
      case Left: ai = ei, aj = ej, bi = ei, bj = ej + 1, sp = s->grid_dy; break;
      default: ai = ei + 1, aj = ej, bi = ei + 1, bj = ej + 1, sp = s->grid_dy; break;
    }
    // Call this only for an edge the level crosses: one end is below L and the other at or above
    // it, so the divisor cannot be 0. The distance is measured from the lower end. With L = 14 and
    // spacing 5, ends of 10 and 20 give offset 2, and ends of 20 and 10 give 5 - 2 = 3.
    float za = node(ai, aj), zb = node(bi, bj);
    double off = zb > za ? double(L - za) * sp / double(zb - za) : sp - double(L - zb) * sp / double(za - zb);
    return RPOINT{position(ci, cj, (e + (ci != ei || cj != ej ? 2 : 0)) % 4, off, true),
                  position(ci, cj, (e + (ci != ei || cj != ej ? 2 : 0)) % 4, off, false), level};
  }
  // x (or y) of a point on edge e of cell (ci, cj) at offset off along it.
  double position(int ci, int cj, int e, double off, bool along_x) const {
    if (along_x) {
      // Index -1 means the contour has left through the left side of the grid, which lies at X[0].
      // The y branch does the same for the bottom.
      if (ci < 0) return X[0];
      double o = (e == Bottom || e == Top) ? off : e == Left ? 0 : s->grid_dx;
      return X[ci] + o;
    }
    if (cj < 0) return Y[0];
    double o = (e == Left || e == Right) ? off : e == Bottom ? 0 : s->grid_dy;
    return Y[cj] + o;
  }

  // The end of the last contour traced as part of a closing walk: its last cell and piece.
  int end_i = 0, end_j = 0, end_piece = 0;

  bool defined_node(int i, int j) const {
    return i >= 0 && j >= 0 && i <= nx && j <= ny && !grid_is_no_data(node(i, j));
  }
  void node_vertex(int i, int j) const {
    RPOINT v{X[i], Y[j], level};
    contour_pline_vertex(&v);
  }

  // Closing mode: from the end of an open contour, walks along the boundary of the defined
  // nodes with the above-level ground on the right, taking in every contour it meets, until
  // it reaches the node where the first contour began.
  void close(int last_piece, int ci, int cj, int stop_i, int stop_j) {
    enum { East, North, West, South };
    static const int step_i[4] = {1, 0, -1, 0}, step_j[4] = {0, 1, 0, -1};
    // Finds the node at the above-level end of the edge a contour left by, and the heading that
    // keeps high ground on the right. A contour leaving through the bottom continues from the
    // lower left node, heading west.
    auto start_from = [&](int piece, int li, int lj, int& i, int& j, int& dir) {
      switch (kPiece[piece].leave) {
        case Bottom: i = li, j = lj, dir = West; break;
        case Left: i = li, j = lj + 1, dir = North; break;
        case Top: i = li + 1, j = lj + 1, dir = East; break;
        default: i = li + 1, j = lj, dir = South; break;
      }
    };
    int i, j, dir;
    start_from(last_piece, ci, cj, i, j, dir);
    // Bounds the walk, so that it ends even if the stop node is never reached.
    const size_t limit = 8 * size_t(nx + 1) * size_t(ny + 1) + 16;
    for (size_t steps = 0; steps < limit; ++steps) {
      if (i == stop_i && j == stop_j) {
        node_vertex(i, j);
        return;
      }
      // Candidate moves: left, straight, right, back; the cell right of each walked edge and
      // the pieces entering through it (fewer for a right turn).
      const int turns[4] = {(dir + 1) % 4, dir, (dir + 3) % 4, (dir + 2) % 4};
      int found = 0, move = -1, fi = 0, fj = 0;
      for (int k = 0; k < 4 && move < 0; ++k) {
        const int d = turns[k];
        const int ti = i + step_i[d], tj = j + step_j[d];
        // The three forward moves need a defined node to go to. Turning back is the last resort
        // and skips the test, which lets the walk get out of a dead end.
        if (k < 3 && !defined_node(ti, tj)) continue;
        move = d;
        if (k == 3) break;
        int ri, rj;
        switch (d) {
          case North: ri = i, rj = j; break;
          case East: ri = i, rj = j - 1; break;
          case South: ri = i - 1, rj = j - 1; break;
          default: ri = i - 1, rj = j; break;
        }
        if (!inside(ri, rj)) continue;
        const int code = cell(ri, rj) & 0x0F;
        // The join bit selects which pair of pieces a saddle holds, so it decides which piece
        // enters through the walked edge. It has no meaning for other codes.
        const bool join = cell(ri, rj) & 0x20;
        const bool right_turn = k == 2;
        int piece = 0;
        switch (d) {
          case North:
            if (code == 4 || code == 12 || (!right_turn && code == 14)) piece = code;
            if (!right_turn && code == 6) piece = join ? 14 : 4;
            break;
          case East:
            if (code == 8 || code == 10 || (!right_turn && code == 11)) piece = code;
            if (!right_turn && code == 9) piece = join ? 8 : 11;
            break;
          case South:
            if (code == 2 || code == 3 || (!right_turn && code == 7)) piece = code;
            if (!right_turn && code == 6) piece = join ? 7 : 2;
            break;
          default:
            if (code == 1 || code == 5 || (!right_turn && code == 13)) piece = code;
            if (!right_turn && code == 9) piece = join ? 1 : 13;
            break;
        }
        if (piece) found = piece, fi = ri, fj = rj;
      }
      if (found) {
        node_vertex(i, j);
        // The contour met here is appended to the open polyline. As a continuation, trace returns
        // at its far end without closing or ending anything, so the calls nest no deeper than
        // this, and the walk resumes from the end it recorded.
        trace(found, fi, fj, false, true);
        start_from(end_piece, end_i, end_j, i, j, dir);
      } else {
        // Nodes on a straight run are left out; a vertex is written only where the walk changes
        // direction.
        if (move != dir) node_vertex(i, j);
        i += step_i[move], j += step_j[move], dir = move;
      }
      if (cad_usrbrk()) return;
    }
  }

  // Follows one contour forwards from the given piece and writes its vertices. The caller must
  // pass the first piece of an open contour, or any piece of a closed one, because nothing before
  // the starting piece is picked up.
  void trace(int piece, int i, int j, bool closed, bool continuation = false) {
    if (!one_piece(piece)) return;
    const bool closing = g_contour_levels.closing_mode != 0;
    const int start_i = i, start_j = j, start_enter = kPiece[piece].enter;
    RPOINT v = crossing(i, j, kPiece[piece].enter, i, j);
    if (!continuation) contour_pline_start(closed || closing ? 1 : 0, 0, level);
    contour_pline_vertex(&v);
    for (;;) {
      uint8_t& c = cell(i, j);
      int stored = c & 0x0F;
      if (stored == 6 || stored == 9) {
        // Half of the saddle is now used, so the cell takes the code of its other piece and acts
        // as an ordinary cell from here on. The scan may already have passed it, hence the request
        // for another pass.
        c = uint8_t((c & 0xF0) | partner(piece));
        run.rescan = true;
      } else {
        // Clears the code so the piece is not traced twice, but keeps the upper bits, which mark
        // the cell as defined for the next level.
        c &= 0xF0;
      }
      const Piece& pc = kPiece[piece];
      const int ni = i + pc.di, nj = j + pc.dj;
      // The leaving edge, seen from the next cell as its opposite edge.
      const int opposite = (pc.leave + 2) % 4;
      v = crossing(i, j, pc.leave, ni, nj);
      (void)opposite;
      int next = 0;
      if (inside(ni, nj)) {
        int code = cell(ni, nj) & 0x0F;
        bool join = cell(ni, nj) & 0x20;
        if (closed && ni == start_i && nj == start_j && opposite == start_enter) {
          next = 0;  // a closed contour ends on its first vertex, also in a saddle start cell
        } else if (code == 6) {
          // The step just made tells which edge was entered. Moving left enters a code 6 cell by
          // its right edge, where piece 7 or 2 begins; moving right enters by its left edge, where
          // 14 or 4 begins.
          next = pc.di < 0 ? (join ? 7 : 2) : pc.di > 0 ? (join ? 14 : 4) : 0;
        } else if (code == 9) {
          next = pc.dj < 0 ? (join ? 8 : 11) : pc.dj > 0 ? (join ? 1 : 13) : 0;
        } else if (code != 15) {
          next = code;
        }
      }
      if (!next) break;
      contour_pline_vertex(&v);
      i = ni, j = nj, piece = next;
    }
    // The loop stops before writing the last crossing. An open contour still needs it as its end
    // point; for a closed one it is the first vertex again and is left out.
    if (!closed) contour_pline_vertex(&v);
    if (closing && !closed) {
      if (continuation) {
        end_i = i, end_j = j, end_piece = piece;
        return;
      }
      // The stop node: the above-level end of the first piece's entering edge.
      int si = start_i, sj = start_j;
      switch (start_enter) {
        case Bottom: si += 1; break;
        case Top: sj += 1; break;
        case Right: si += 1, sj += 1; break;
        default: break;
      }
      close(piece, i, j, si, sj);
    }
    contour_pline_end();
  }

  // Follows the contour against its direction until it meets the grid side, a cell without a code
  // or its own starting piece, then traces forwards from there. Starting in the middle would split
  // an open contour in two.
  void backtrack(int i, int j) {
    int code = cell(i, j) & 0x0F;
    bool join = cell(i, j) & 0x20;
    int c = code == 6 ? (join ? 7 : 4) : code == 9 ? (join ? 8 : 11) : code;
    if (!one_piece(c)) return;
    const int si = i, sj = j, sleave = kPiece[c].leave;
    bool closed = false;
    // A cell holds at most two pieces, so twice the number of cells is enough for the longest
    // contour.
    const size_t limit = 2 * run.cells.size() + 4;
    for (size_t steps = 0; steps < limit; ++steps) {
      int e = kPiece[c].enter;
      int ni = i + (e == Left ? -1 : e == Right ? 1 : 0), nj = j + (e == Bottom ? -1 : e == Top ? 1 : 0);
      if (!inside(ni, nj)) break;
      int ncode = cell(ni, nj) & 0x0F;
      bool njoin = cell(ni, nj) & 0x20;
      if (ncode == 0) break;
      int p = ncode;
      if (ncode == 6) {
        // The neighbour's piece has to leave through the shared edge. Stepping down across the
        // bottom edge needs one that leaves by the top, which in a code 6 cell is 7 or 4.
        p = e == Bottom ? (njoin ? 7 : 4) : e == Top ? (njoin ? 14 : 2) : 0;  // entered from above / below
      } else if (ncode == 9) {
        p = e == Right ? (njoin ? 1 : 11) : e == Left ? (njoin ? 8 : 13) : 0;  // entered from the left / right
      }
      if (!one_piece(p)) break;
      i = ni, j = nj, c = p;
      // The leaving edge is compared as well as the cell, because a contour may pass through the
      // other half of a saddle start cell before it comes round.
      if (i == si && j == sj && kPiece[c].leave == sleave) {
        closed = true;
        break;
      }
    }
    trace(c, i, j, closed);
  }
};

// Tells whether the cell lies above (1) or below (-1) its surroundings, by summing the differences
// between its corners and the up to eight nodes next to them outside the cell. Nodes outside the
// grid or without data are left out; 0 means no preference.
int saddle_sum(const SurfaceRecord* s, int nx, int ny, int i, int j) {
  auto z = [&](int a, int b) { return s->grid[size_t(b) * size_t(nx + 1) + size_t(a)]; };
  long long f = 0;
  auto add = [&](float corner, int a, int b) {
    float o = z(a, b);
    if (grid_is_no_data(o)) return;
    float d = corner - o;
    // The clamp keeps the conversion to an integer in range for extreme elevations, and eight such
    // terms cannot overflow the sum.
    f += static_cast<long long>(std::clamp(d, -2.0e9f, 2.0e9f));
  };
  const float LL = z(i, j), LR = z(i + 1, j), UL = z(i, j + 1), UR = z(i + 1, j + 1);
  if (i > 0) add(LL, i - 1, j), add(UL, i - 1, j + 1);
  if (j > 0) add(LL, i, j - 1), add(LR, i + 1, j - 1);
  if (i < nx - 1) add(LR, i + 2, j), add(UR, i + 2, j + 1);
  if (j < ny - 1) add(UL, i, j + 2), add(UR, i + 1, j + 2);
  return f > 0 ? 1 : f < 0 ? -1 : 0;
}

}  // namespace

void grid_contour_level(GridContourRun& run) {
  const SurfaceRecord* s = g_engine.current;
  const int nx = s->nx, ny = s->ny;
  GridTracer t{s,
               run,
               g_engine.grid_node_x,
               g_engine.grid_node_y,
               nx,
               ny,
               static_cast<float>(g_contour_levels.current_level),
               g_contour_levels.current_level};
  const float L = t.L;
  // Rows whose defined cells cannot cross the level keep code 0 from the previous level.
  std::vector<int> rows;
  for (int j = 0; j < ny; ++j)
    if (run.row_min[size_t(j)] < L && run.row_max[size_t(j)] >= L) rows.push_back(j);
  for (int j : rows)
    for (int i = 0; i < nx; ++i) {
      uint8_t& c = t.cell(i, j);
      if (!c) continue;
      // Bits 1, 2, 4 and 8 stand for the lower left, lower right, upper left and upper right
      // corners below the level. At level 10, corners of 8, 12, 13 and 9 in that order give 1 + 8
      // = 9, a saddle. A corner exactly at the level counts as above.
      int code = (t.node(i, j) < L ? 1 : 0) | (t.node(i + 1, j) < L ? 2 : 0) | (t.node(i, j + 1) < L ? 4 : 0) |
                 (t.node(i + 1, j + 1) < L ? 8 : 0);
      if (code == 15) code = 0;
      uint8_t b = uint8_t(0x10 | code);
      if (code == 6 || code == 9) {
        int f = saddle_sum(s, nx, ny, i, j);
        // The bit joins the high corners of code 9 when the cell stands above its surroundings,
        // and the low corners of code 6 when it lies below them. With a sum of 0 it stays clear,
        // which joins the low corners of code 9 and the high ones of code 6.
        if ((code == 9 && f > 0) || (code == 6 && f < 0)) b |= 0x20;
      }
      c = b;
    }
  cad_grtext(-1, format_number(g_contour_levels.current_level), 0);
  // Repeats while a pass has left the second half of a saddle. This ends because a saddle turns
  // into an ordinary code only once per level.
  do {
    run.rescan = false;
    for (int j : rows)
      for (int i = 0; i < nx; ++i)
        if (t.cell(i, j) & 0x0F) t.backtrack(i, j);
  } while (run.rescan);
}

namespace {

void contour_grid() {
  SurfaceRecord* s = g_engine.current;
  if (!s->grid) grid_build();
  if (!s->grid) return;
  const double zmin = s->grid_min.z, zmax = s->grid_max.z;
  if (zmin == zmax) {
    engine_message(20511, "\nNo contours - surface is at a constant of %s", format_fixed(zmin));
    return;
  }
  if (!grid_node_coords()) {
    report_no_memory();
    return;
  }
  const int nx = s->nx, ny = s->ny;
  GridContourRun run;
  try {
    run.cells.assign(size_t(nx) * size_t(ny), 0);
    // A row without a defined cell keeps this inverted range, so no level passes the row test for
    // it.
    run.row_min.assign(size_t(ny), INFINITY);
    run.row_max.assign(size_t(ny), -INFINITY);
  } catch (const std::bad_alloc&) {
    engine_message(20137, "\nInsufficient memory for using %ld grid cells for contouring", long(nx) * long(ny));
    return;
  }
  cad_grtext(-1, LoadMessageText(20512, "Contouring on grid").c_str(), 0);
  bool any = false;
  auto z = [&](int i, int j) { return s->grid[size_t(j) * size_t(nx + 1) + size_t(i)]; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      float c[4] = {z(i, j), z(i + 1, j), z(i, j + 1), z(i + 1, j + 1)};
      // One missing corner rules out the whole cell. Its byte stays 0, which later passes read as
      // undefined, and its other corners do not widen the row range.
      if (std::any_of(c, c + 4, grid_is_no_data)) continue;
      run.cells[size_t(j) * size_t(nx) + size_t(i)] = 0x10;
      any = true;
      run.row_min[size_t(j)] = std::min({run.row_min[size_t(j)], c[0], c[1], c[2], c[3]});
      run.row_max[size_t(j)] = std::max({run.row_max[size_t(j)], c[0], c[1], c[2], c[3]});
    }
  if (!any) {
    engine_message(20138, "\nGrid is undefined, no contours");
    return;
  }
  double interval = g_engine.contour_interval;
  // Written as a negation so that a NaN interval also falls back to one derived from the elevation
  // range, with 16 contours as the default count.
  if (!(interval > 0)) {
    if (g_contour_levels.contour_count == 0) g_contour_levels.contour_count = 16;
    interval = nice_step((zmax - zmin) / g_contour_levels.contour_count);
  }
  if (!(interval > 0) || !std::isfinite(interval)) {
    engine_message(22464, "\nNo contours - the contour interval %s is too small", format_number(interval));
    return;
  }
  // Each level is computed as k times the interval instead of by repeated addition, so rounding
  // errors do not build up over many levels.
  for (int64_t k = contour_first_level_index(zmin, interval); double(k) * interval <= zmax; ++k) {
    g_contour_levels.current_level = double(k) * interval;
    grid_contour_level(run);
    if (cad_usrbrk()) break;
  }
  std::string shown = LoadMessageText(20141, "Contour Interval: %s");
  size_t at = shown.find("%s");
  if (at != std::string::npos) shown.replace(at, 2, format_fixed(interval));
  cad_grtext(-1, shown.c_str(), 0);
}

}  // namespace

void contour_current(int closing, int model) {
  g_contour_levels.closing_mode = uint8_t(closing & 0xFF);
  g_engine.tin_or_tgrid = int16_t(model & 0xFFFF);
  SurfaceRecord* s = g_engine.current;
  if (!s) return;
  if (s->name) SelectSurface(s->name, 0);
  // Read again because selecting by name may have changed which record is current.
  s = g_engine.current;
  g_engine.output_mode = 2;
  if (g_engine.tin_or_tgrid < 0 || g_engine.tin_or_tgrid > 3) g_engine.tin_or_tgrid = 3;
  int m = g_engine.tin_or_tgrid;
  // Model 3 chooses by what the surface has. An existing part1 is used first, and without break
  // lines the grid is enough. With break lines, a missing grid leads to part1 and a missing TIN to
  // the grid; if both are there, the TIN is contoured.
  if (m == 3) {
    if (s->part1) m = 2;
    else if (s->nbrk_lines == 0) m = 1;
    else if (!s->grid) m = 2;
    else if (!s->tin_index) m = 1;
    else m = 0;
  }
  if (m == 1) {
    contour_grid();
  } else if (m == 2) {
    if (!s->part1) tgrid_make_part();
    if (!s->part1) {
      engine_message(21358, "\nUnable to make tgrd for contouring.");
      return;
    }
    SurfaceRecord* saved = g_engine.current;
    // contour_tin works on the current surface, so part1 takes its place for the call and the
    // caller's surface is put back afterwards.
    g_engine.current = s->part1;
    contour_tin();
    g_engine.current = saved;
  } else {
    contour_tin();
  }
}

#pragma once
// Working coordinates of the engines whose tolerances are absolute values
// made for regions of about unit size lying near the origin: the graded
// stage's 1e-6 and the standalone front's tolerances, which it compares with
// lengths, squared lengths and scores counted in half edge lengths alike.
// A region is worked on in the coordinates w = (p - o) s, and what the engine
// makes is taken back by p = w / s + o.
//
// ForBox (the graded stage, whose answers at ordinary sizes the meshing
// relies on):
//   s  the power of two that brings the region's extent E (the larger side of
//      its bounding box) into the band [kWorkingExtentLow, kWorkingExtentHigh);
//      1 for an extent in the band;
//   o  on each axis, the coordinate of the centre of the region's box when
//      the region lies farther from the origin than its own extent along that
//      axis (the centre's coordinate above E), else 0; the region's
//      coordinates then lie within a factor 2 of o's, so that w, and the way
//      back from it, are exact.
// A power of two changes no significant digit, and sums, products, quotients
// and square roots of lengths scale with it exactly, so a region a
// micrometre across is worked on as the same region a metre across; a
// region far from the origin is worked on about its own centre, with the
// digits its coordinates have there; a region of ordinary size about the
// origin is worked on as given, and keeps its answers to the bit. Within the
// band the tolerances stay what they are for the region's own size: their
// ratio to the extent varies by the band's width.
//
// UnitBox (an engine with no answers to keep): o the box centre, s = 1 / E,
// so that every region is worked on at extent 1 and the engine's tolerances
// are the same fraction of every region; its decisions differ between scales
// and places only by the rounding of the coordinates.

// The band of working extents.
inline constexpr double kWorkingExtentLow = 1.0;
inline constexpr double kWorkingExtentHigh = 256.0;

struct EngineWorkingFrame {
  double ox = 0.0;
  double oy = 0.0;
  double scale = 1.0;

  // The frame of the region whose points span the box. A box that is not
  // finite, or of no extent, gives the identity (nothing to scale by).
  static EngineWorkingFrame ForBox(double xmin, double ymin, double xmax, double ymax);
  static EngineWorkingFrame UnitBox(double xmin, double ymin, double xmax, double ymax);

  double ToX(double x) const { return (x - ox) * scale; }
  double ToY(double y) const { return (y - oy) * scale; }
  // (A coordinate of -0 stays -0 in a frame that is not moved.)
  double FromX(double x) const { return ox == 0.0 ? x / scale : x / scale + ox; }
  double FromY(double y) const { return oy == 0.0 ? y / scale : y / scale + oy; }
};

// The bounding box of the nodes an engine reads, gathered one node at a time;
// its frames are the identity while no node has been added.
struct EngineNodeBox {
  double xmin = 0.0;
  double ymin = 0.0;
  double xmax = 0.0;
  double ymax = 0.0;
  bool any = false;

  void Add(double x, double y);
  EngineWorkingFrame ForBox() const {
    return any ? EngineWorkingFrame::ForBox(xmin, ymin, xmax, ymax) : EngineWorkingFrame{};
  }
  EngineWorkingFrame UnitBox() const {
    return any ? EngineWorkingFrame::UnitBox(xmin, ymin, xmax, ymax) : EngineWorkingFrame{};
  }
};

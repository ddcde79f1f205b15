/*
 * Picks the drawing view: the zoom first, then the pixel interface.
 */
#include "modeller/objects/RMarkerView.h"

RView* FindDrawingView(RZoom3* zoom, RPix* pix) {
  if (auto* v = dynamic_cast<RView*>(zoom)) return v;
  return dynamic_cast<RView*>(pix);
}

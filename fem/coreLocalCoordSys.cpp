/*
 * Applies per-node rotation blocks to element stiffness matrices and to node-major vectors.
 * NodeBlock asks the owner for the node's (c, s) and builds the d x d block. TransformStiffness
 * places those blocks on the diagonal of T for one element's nodes and forms T K T^T.
 * TransformVector applies B, or its transpose, node by node in place.
 */
#include "fem/coreLocalCoordSys.h"

#include <cstddef>

#include "fem/coreSkylineOwner.h"

bool coreLocalCoordSys::NodeBlock(int32_t node, int32_t d, double* B) {
  if (!owner_->HasNodeLocalSystem(node)) return false;
  std::vector<double> R;
  if (!owner_->GetNodeLocalSystem(node, R) || R.size() < 4) return false;
  const double c = R[0];
  const double s = R[1];
  for (int32_t i = 0; i < d * d; ++i) B[i] = 0.0;
  // d = 2 gives o = 0 and the rotation fills the whole block; d = 3 gives o = 1, a 1 at B[0] and
  // the rotation in rows and columns 1 and 2.
  const int32_t o = d - 2;  // plates keep w (row and column 0) unturned
  if (o == 1) B[0] = 1.0;
  B[o * d + o] = c;
  B[o * d + o + 1] = s;
  B[(o + 1) * d + o] = -s;
  B[(o + 1) * d + o + 1] = c;
  return true;
}

void coreLocalCoordSys::TransformStiffness(int32_t element, std::vector<double>& K) {
  const int32_t d = owner_->GetDofsPerNode();
  if (d != 2 && d != 3) return;
  std::vector<int32_t> nodes;
  owner_->GetElementNodeList(element, nodes);
  const auto n = static_cast<int32_t>(nodes.size()) * d;
  if (K.size() != static_cast<size_t>(n) * n) return;
  std::vector<double> T;
  double B[9];
  for (size_t j = 0; j < nodes.size(); ++j) {
    if (!NodeBlock(nodes[j], d, B)) continue;
    // T is built only at the first node that has a local system, so an element with none leaves K
    // untouched and skips both products.
    if (T.empty()) {
      T.assign(static_cast<size_t>(n) * n, 0.0);
      for (int32_t i = 0; i < n; ++i) T[static_cast<size_t>(i) * n + i] = 1.0;
    }
    const auto base = static_cast<int32_t>(j) * d;
    for (int32_t r = 0; r < d; ++r)
      for (int32_t c = 0; c < d; ++c) T[static_cast<size_t>(base + r) * n + base + c] = B[r * d + c];
  }
  if (T.empty()) return;
  // P = K T^T, then K = T P.
  std::vector<double> P(static_cast<size_t>(n) * n, 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < n; ++k) {
      double sum = 0.0;
      for (int32_t m = 0; m < n; ++m) sum += K[static_cast<size_t>(i) * n + m] * T[static_cast<size_t>(k) * n + m];
      P[static_cast<size_t>(i) * n + k] = sum;
    }
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = 0; k < n; ++k) {
      double sum = 0.0;
      for (int32_t m = 0; m < n; ++m) sum += T[static_cast<size_t>(i) * n + m] * P[static_cast<size_t>(m) * n + k];
      K[static_cast<size_t>(i) * n + k] = sum;
    }
}

void coreLocalCoordSys::TransformVector(std::vector<double>& v, bool toLocal) {
  const int32_t d = owner_->GetDofsPerNode();
  if (d != 2 && d != 3) return;
  const int32_t nodes = owner_->GetNodeCount();
  double B[9];
  double w[3];
  for (int32_t i = 0; i < nodes; ++i) {
    const size_t base = static_cast<size_t>(i) * d;
    if (base + d > v.size() || !NodeBlock(i, d, B)) continue;
    for (int32_t r = 0; r < d; ++r) {
      double sum = 0.0;
      for (int32_t c = 0; c < d; ++c) sum += (toLocal ? B[r * d + c] : B[c * d + r]) * v[base + c];
      w[r] = sum;
    }
    // The results pass through w because every output component reads all of the node's inputs;
    // for a membrane node with c = 0 and s = 1, global (1, 0) becomes local (0, -1).
    for (int32_t r = 0; r < d; ++r) v[base + r] = w[r];
  }
}

/*
 * Keeps only the reaction rows as ordered maps, so Add creates entries on first use and Multiply
 * walks only each row's stored columns.
 */
#include "fem/coreSparseMatrix.h"

#include <cstddef>

void coreSparseMatrix::Resize(int32_t n) {
  rows_.clear();
  rows_.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

void coreSparseMatrix::ClearRows() {
  for (auto& row : rows_) row.clear();
}

void coreSparseMatrix::Add(int32_t row, int32_t column, double v) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  // column is not checked here; Multiply skips columns outside x.
  rows_[static_cast<size_t>(row)][column] += v;
}

void coreSparseMatrix::Multiply(const std::vector<double>& x, std::vector<double>& y) const {
  y.assign(x.size(), 0.0);
  for (size_t i = 0; i < rows_.size() && i < y.size(); ++i) {
    double sum = 0.0;
    for (const auto& [column, value] : rows_[i])
      if (column >= 0 && static_cast<size_t>(column) < x.size()) sum += value * x[static_cast<size_t>(column)];
    y[i] = sum;
  }
}

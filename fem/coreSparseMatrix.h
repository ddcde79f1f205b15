// Rows of the global stiffness that the reactions need: a list of rows, each
// an ordered map column -> value (both 0-based global dof numbers). Only rows
// of supported nodes' dofs are filled, so the storage follows the supports,
// not the mesh.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class coreSparseMatrix {
 public:
  coreSparseMatrix() = default;
  virtual ~coreSparseMatrix() = default;

  // n empty rows (n < 0 gives none).
  void Resize(int32_t n);
  // Empties every row, keeping the row count.
  void ClearRows();
  // Entry (row, column) += v, created at 0.0 when absent. A row outside the
  // list is ignored.
  void Add(int32_t row, int32_t column, double v);
  // y sized like x and filled with 0.0, then y[i] = sum over the entries
  // (j, v) of row i of v x[j] for every row i < y's size; columns outside x
  // count as 0.
  void Multiply(const std::vector<double>& x, std::vector<double>& y) const;
  int32_t RowCount() const { return static_cast<int32_t>(rows_.size()); }

 private:
  std::vector<std::map<int32_t, double>> rows_;
};

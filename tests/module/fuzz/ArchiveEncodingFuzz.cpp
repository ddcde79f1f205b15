// Fuzz target: the archive encoding's extractions over hostile bytes. Every
// container kind is read in turn; the only acceptable failure is the
// archive's own exception, and nothing may allocate by trusting a count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/ArchiveEncoding.h"
#include "platform/Bstr.h"

namespace {

template <class T>
void Read(CArchive& ar) {
  T value{};
  ar >> value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the order in which the kinds are read.
  const uint8_t selector = data[0];
  auto ar = CArchive::ForLoading(std::vector<uint8_t>(data + 1, data + size));
  try {
    for (int step = 0; step < 16; ++step) {
      switch ((selector + step) % 13) {
        case 0: Read<std::vector<std::vector<int>>>(*ar); break;
        case 1: Read<std::vector<std::vector<double>>>(*ar); break;
        case 2: Read<std::vector<std::map<int, std::vector<double>>>>(*ar); break;
        case 3:
          Read<std::vector<std::map<int, std::map<short, std::vector<std::pair<double, double>>>>>>(*ar);
          break;
        case 4: Read<std::vector<std::pair<int, int>>>(*ar); break;
        case 5: Read<std::map<int, MeshEdgeNodeList>>(*ar); break;
        case 6: Read<std::map<int, MeshNodeSupport>>(*ar); break;
        case 7: Read<std::map<int, std::pair<double, double>>>(*ar); break;
        case 8: Read<std::vector<MeshLoadRecord>>(*ar); break;
        case 9: Read<std::map<int, std::vector<int>>>(*ar); break;
        case 10: Read<std::map<int, double>>(*ar); break;
        case 11: {
          BSTR text = nullptr;
          *ar >> AnsiText(&text);
          SysFreeString(text);
          break;
        }
        case 12: Read<CString>(*ar); break;
      }
    }
  } catch (const CArchiveException&) {
  }
  return 0;
}

// Placeholder until the module's entry points land.
namespace vaskerin {
int ModulePlaceholder() { return 0; }
}  // namespace vaskerin

// Anchor translation unit of libvaskerin.so: the entry points live in the
// module's static library, which is linked into the shared library whole.

// Placeholder translation unit until the platform layer lands.
extern "C" int vkplatform_abi_version() { return 1; }

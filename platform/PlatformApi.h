// Export control of the platform library: its public functions and classes are
// visible to the module and to hosts; everything else stays hidden.
#pragma once

#define VK_PLATFORM_API __attribute__((visibility("default")))

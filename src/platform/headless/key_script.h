// The key scripts moved to platform/shared/key_script.h; this name is kept for the includes that
// still use it.
#pragma once
#include "platform/shared/key_script.h"

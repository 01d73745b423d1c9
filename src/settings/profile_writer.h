// The portable profile writer is in common/profile_writer.h, beside the platform table whose
// default writer it is.
#pragma once

#include "common/profile_writer.h"

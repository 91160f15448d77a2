#include "definitions/definition_loader.h"

#include <gtest/gtest.h>

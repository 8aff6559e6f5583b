// Umbrella header of the drawing layer.
#pragma once

#include "GdiTypes.h"
#include "GdiObject.h"
#include "DC.h"
#include "ImageList.h"
#include "xImage.h"

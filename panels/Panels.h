#pragma once

#include "panels/Pan1.h"
#include "panels/Pan2.h"
#include "panels/Pan3.h"
#include "panels/Pan4.h"
#include "panels/Pan5.h"
#include "panels/Pan6.h"

#include "base/view.h"

Camera* CurrentCamera = nullptr;
ViewFrustum CurrentViewFrustum = {};

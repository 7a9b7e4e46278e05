#include "map/WebView.h"

namespace tessaly {

WebView::~WebView() = default;

}  // namespace tessaly

#pragma once
// Tr (Base/UiText.h) for the windows: the text in the interface language as a QString. The
// translation tools collect QTr's literals like Tr's. Any thread (the windows call it on the
// main thread).
#include "Base/UiText.h"

#include <QString>

namespace OrvoStore {

inline QString QTr(const char* context, const char* source) { return QString::fromStdString(Tr(context, source)); }

} // namespace OrvoStore

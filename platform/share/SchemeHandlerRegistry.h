#pragma once
// SchemeHandlerRegistry: whether some program on the system takes URLs of a scheme, as the
// freedesktop.org registry says (mimeapps.list, defaults.list, mimeinfo.cache and the desktop
// entries that xdg-open and GIO read, in the XDG data and config folders).

#include <QString>

class SchemeHandlerRegistry {
public:
    static bool hasHandlerForScheme(const QString& scheme);
};

#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

using FcConfig = struct _FcConfig;

namespace halvio {

// Material Design icons by ligature name ("home", "favorite_border"), drawn from the icon font
// in any colour and size. Pixmaps are cached per name, colour, size and device pixel ratio.
class Icons {
public:
    // Invalid colour: black. Unknown names give a null icon.
    static QIcon icon(const QString& name, const QColor& color = {}, int size = 24);
    static QPixmap pixmap(const QString& name, const QColor& color = {}, int size = 24,
                          qreal devicePixelRatio = 1.0);
    // Whether the font has a ligature for `name`.
    static bool has(const QString& name);
    // The icon font's family ("Material Icons"), loading the font on first use; empty when the
    // font file is missing.
    static QString fontFamily();
    // fontconfig rules that leave out the copies of the icon font in web-font files, for the
    // font configuration of the program (FontConfiguration): the installed face then stands
    // alone and is drawn without being added again.
    static const char* fontConfigurationRules();
    // The family of the font file `file` when `config` (null: the current configuration) lists
    // it as the only face of that family; empty otherwise.
    static QString familyListedAlone(const QString& file, FcConfig* config = nullptr);
};

} // namespace halvio

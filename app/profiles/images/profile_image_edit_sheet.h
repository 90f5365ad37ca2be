#pragma once

#include "app/profiles/images/profile_picture_sheet.h"

#include <QWidget>

namespace halvio {

// The owner's edit sheet on the profile screen: the current picture with a camera button, the
// name and bio, the current cover with a camera button, "تعديل المعلومات الشخصية" and "إلغاء".
// Every action closes the sheet first.
class ProfileImageEditSheet : public QWidget {
    Q_OBJECT
public:
    enum class Action { None, ChangeAvatar, ChangeCover, EditInfo };

    explicit ProfileImageEditSheet(const ProfilePictureSheet& sheet, QWidget* parent = nullptr);

    // Opens the sheet over `context`; runs the chosen action once it has closed.
    static void open(QWidget* context, ProfilePictureSheet sheet);
    // The letter shown in the circle without a picture: the name's, else the screen's user
    // name's, else "?".
    static QString avatarLetter(const QString& name, const QString& userName);
};

} // namespace halvio

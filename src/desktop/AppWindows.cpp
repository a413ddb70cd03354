/*
 * Owns the nine windows of a run and fixes the order in which they are built and torn down.
 * CreateAppWindows builds the main window first. Each other window that needs the main window gets
 * a reference to it, and the main window gets all eight as non-owning pointers through
 * AttachWindows. The archive and company-server hooks are then installed on it. Reset detaches
 * those pointers from the main window before destroying anything, and destroys the main window
 * last, because the other windows were built holding a reference to it.
 */
#include "desktop/AppWindows.h"

#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/CompanySync.h"
#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/Form10.h"
#include "desktop/dialogs/Form2.h"
#include "desktop/dialogs/Form9.h"
#include "desktop/dialogs/HelpForms.h"
#include "desktop/dialogs/Postep.h"
#include "desktop/dialogs/Wyszukaj.h"
#include "desktop/mainwindow/Form1.h"

namespace tav {

AppWindows::AppWindows() = default;
AppWindows::AppWindows(AppWindows&&) noexcept = default;

// Reset runs first, so this object's old windows are detached and destroyed before the other
// object's pointers are taken over; the moved-from pointers in other are left null.
AppWindows& AppWindows::operator=(AppWindows&& other) noexcept {
    if (this != &other) {
        Reset();
        Form1 = std::move(other.Form1);
        Form2 = std::move(other.Form2);
        Wyszukaj = std::move(other.Wyszukaj);
        AboutBox = std::move(other.AboutBox);
        Postep = std::move(other.Postep);
        Form9 = std::move(other.Form9);
        Form10 = std::move(other.Form10);
        HelpFormPolski = std::move(other.HelpFormPolski);
        HelpFormEnglish = std::move(other.HelpFormEnglish);
    }
    return *this;
}

AppWindows::~AppWindows() {
    Reset();
}

void AppWindows::Reset() {
    if (Form1 != nullptr) {
        // An empty set makes the main window drop its pointers to the other windows before they
        // are destroyed below.
        Form1->AttachWindows({});
    }
    HelpFormEnglish.reset();
    HelpFormPolski.reset();
    Form10.reset();
    Form9.reset();
    Postep.reset();
    AboutBox.reset();
    Wyszukaj.reset();
    Form2.reset();
    Form1.reset();
}

AppWindows CreateAppWindows(PlatformService& platform, const std::string& settingsPath) {
    AppWindows w;
    w.Form1 = std::make_unique<TForm1>(platform, settingsPath);
    TForm1& form = *w.Form1;
    w.Form2 = std::make_unique<TForm2>(form);
    w.Wyszukaj = std::make_unique<TWyszukaj>(form);
    // The about box gets the interface language the main window has right after construction,
    // which is after it has read its settings file.
    w.AboutBox = std::make_unique<TAboutBox>(platform, form.InterfaceLanguage);
    w.Postep = std::make_unique<TPostep>();
    w.Form9 = std::make_unique<TForm9>(form);
    w.Form10 = std::make_unique<TForm10>(form);
    w.HelpFormPolski = std::make_unique<THelpFormPolski>();
    w.HelpFormEnglish = std::make_unique<THelpFormEnglish>();
    // Ownership stays in w; the main window only borrows these pointers, and moving w out keeps
    // them valid because moving a unique_ptr does not move the window itself.
    form.AttachWindows({w.Form2.get(), w.Wyszukaj.get(), w.AboutBox.get(), w.Postep.get(),
                        w.Form9.get(), w.Form10.get(), w.HelpFormPolski.get(),
                        w.HelpFormEnglish.get()});
    // Every download kept in the archive, and the File menu's "Archive...".
    InstallArchive(form);
    // Sending the downloads to the company server, when one is named.
    CompanySync::Install(form);
    return w;
}

}  // namespace tav

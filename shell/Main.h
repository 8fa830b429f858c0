#pragma once

#include "panels/PanelRing.h"
#include "platform/Form.h"
#include "platform/OpenDialog.h"
#include "platform/PrinterSetupDialog.h"

#include <array>
#include <memory>
#include <optional>

class TBitBtn;
class TImage;
class TMainMenu;
class TMenuItem;
class TRegIniFile;
class TTimer;

// The launcher: six buttons that open the panels, and the menus for printer set-up, the random
// light simulation, the hum sound and the About box.
class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;
    KELVOR_CLASS_NAME(TMainForm)

    TMainMenu* MainMenu = nullptr;
    TMenuItem* MenuItem_File = nullptr;
    TMenuItem* MenuItem_File_PrintSetup = nullptr;
    TMenuItem* MenuItem_File_N1 = nullptr;
    TMenuItem* MenuItem_File_Exit = nullptr;
    TMenuItem* MenuItem_Simulation = nullptr;
    TMenuItem* MenuItem_Simulation_RandomLightSimulation = nullptr;
    TMenuItem* MenuItem_Sound = nullptr;
    TMenuItem* MenuItem_Sound_GetSound = nullptr;
    TMenuItem* MenuItem_Sound_N2 = nullptr;
    TMenuItem* MenuItem_Sound_SoundOn = nullptr;
    TMenuItem* MenuItem_Help = nullptr;
    TMenuItem* MenuItem_Help_VisitWebSite = nullptr;
    TMenuItem* MenuItem_Help_About = nullptr;
    TPrinterSetupDialog PrintSetupDialog;
    std::array<TBitBtn*, PanelCount> BitBtnPanel{};
    TOpenDialog OpenDialogSoundFile;
    TTimer* Timer_Random = nullptr;
    TImage* Image_Panel_Icon = nullptr;
    TMenuItem* MenuItem_Help_N1 = nullptr;

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void BitBtnPanelClick(int number);
    void FilePrintSetup(TObject* Sender);
    void MenuItem_File_ExitClick(TObject* Sender);
    void MenuItem_Simulation_RandomLightSimulationClick(TObject* Sender);
    void Timer_RandomTimer(TObject* Sender);
    void MenuItem_Sound_GetSoundClick(TObject* Sender);
    void MenuItem_Sound_SoundOnClick(TObject* Sender);
    void MenuItem_Help_VisitWebSiteClick(TObject* Sender);
    void MenuItem_Help_AboutClick(TObject* Sender);
    void HideAllPanelButtons(TObject* Sender);
    void MaskPanelCorners(TImage* ImageBase);

private:
    void createMenu();
    void createButtons();

    std::unique_ptr<TRegIniFile> m_settings;
};

extern TMainForm* MainForm;

// Where the hum's path is kept in the settings store.
inline constexpr const char* SoundSection = "KELVOR Console Simulator";
inline constexpr const char* SoundValue = "Continous Sound File";
// The longest path the player is handed; a longer one is refused rather than cut.
inline constexpr int SoundPathLimit = 512;

// The zero-terminated path handed to the player, or nothing for a path longer than the limit.
std::optional<QByteArray> SoundPlayBuffer(const QString& path);

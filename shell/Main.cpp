/*
 * Runs the launcher window: the constructor builds the menu, buttons, timer and dialog settings
 * and binds the form's events to its methods. CreateConsoleForms makes this form before the
 * panels, so work on them waits for FormShow and later handlers, which reach them through
 * AllPanels. The check marks of the lights and sound items hold the state, and their click
 * handlers flip the mark, then set the timer or the sound. The hum's path lives in
 * OpenDialogSoundFile.FileName. m_settings exists from FormCreate to FormDestroy.
 */
#include "shell/Main.h"

#include "BuildSettings.h"
#include "panels/PanelGeometry.h"
#include "panels/Panels.h"
#include "platform/Application.h"
#include "platform/BitBtn.h"
#include "platform/Dialogs.h"
#include "platform/Image.h"
#include "platform/Menus.h"
#include "platform/RegIniFile.h"
#include "platform/Resources.h"
#include "platform/Screen.h"
#include "platform/ShellExecute.h"
#include "platform/SoundPlayer.h"
#include "platform/Timer.h"
#include "shell/AboutText.h"

#include <QFile>

TMainForm* MainForm = nullptr;

std::optional<QByteArray> SoundPlayBuffer(const QString& path) {
    // Counts the QString's UTF-16 units, not the encoded bytes: 512 passes and 513 gives nothing.
    if (path.size() > SoundPathLimit)
        return std::nullopt;
    return QFile::encodeName(path);
}

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("MainForm"));
    SetCaption(QStringLiteral("Main Console from a Vestrel KELVOR"));
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    font.setBold(true);
    SetFont(font);
    SetShowHint(true);

    createMenu();
    createButtons();
    OpenDialogSoundFile.DefaultExt = QStringLiteral("WAV");
    OpenDialogSoundFile.Filter = QStringLiteral("*.wav sound file|*.WAV");
    OpenDialogSoundFile.Title = QStringLiteral("Select KELVOR Hum Sound File");
    Timer_Random = new TTimer(this);
    Timer_Random->SetName(QStringLiteral("Timer_Random"));
    // Off at the start; once enabled it ticks every 1.2 seconds and Timer_RandomTimer changes the
    // lights of all panels.
    Timer_Random->SetEnabled(false);
    Timer_Random->SetInterval(1200);
    Timer_Random->OnTimer = [this](TObject* s) { Timer_RandomTimer(s); };
    // Not shown on the launcher: it holds the picture that FormShow hands to each panel as its
    // icon.
    Image_Panel_Icon = new TImage(this);
    Image_Panel_Icon->SetName(QStringLiteral("Image_Panel_Icon"));
    Image_Panel_Icon->SetParent(this);
    Image_Panel_Icon->SetBounds(36, 0, 32, 32);
    Image_Panel_Icon->SetAutoSize(true);
    Image_Panel_Icon->SetVisible(false);
    Image_Panel_Icon->SetPicture(
        Resources::DecodeIcon(Resources::Data(QStringLiteral("PANELICON"))));
    MenuItem_Help_N1 = new TMenuItem(this);
    MenuItem_Help_N1->SetName(QStringLiteral("MenuItem_Help_N1"));
    MenuItem_Help_N1->SetCaption(QStringLiteral("-"));

    // The Help menu's separator was added last but stands between its two items.
    MenuItem_Help->Add(MenuItem_Help_VisitWebSite);
    MenuItem_Help->Add(MenuItem_Help_N1);
    MenuItem_Help->Add(MenuItem_Help_About);
    SetMenu(MainMenu);
    SetIcon(Resources::DecodeIcon(Resources::Data(QStringLiteral("MAINICON"))));
    // Six buttons 52 apart and 49 wide end at 5 * 52 + 49 = 309, so the client area fits them
    // exactly. A change to the bounds in createButtons needs one here too.
    SetClientSize(309, 33);
    SetLeft(204);
    SetTop(110);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TMainForm::~TMainForm() = default;

void TMainForm::createMenu() {
    MainMenu = new TMainMenu(this);
    MainMenu->SetName(QStringLiteral("MainMenu"));
    // Makes an item that is in no menu yet. The Add calls below place it, and their order sets the
    // menu's: Sound On is created after Get Sound yet stands above it.
    auto item = [this](const char* name, const char* caption, const char* hint = nullptr) {
        auto* menuItem = new TMenuItem(this);
        menuItem->SetName(QString::fromLatin1(name));
        menuItem->SetCaption(QString::fromLatin1(caption));
        if (hint)
            menuItem->SetHint(QString::fromLatin1(hint));
        return menuItem;
    };
    MenuItem_File = item("MenuItem_File", "&File");
    MenuItem_File_PrintSetup =
        item("MenuItem_File_PrintSetup", "P&rint Setup...", "Change printer setup");
    MenuItem_File_N1 = item("MenuItem_File_N1", "-");
    MenuItem_File_Exit = item("MenuItem_File_Exit", "E&xit", "Exit this application");
    MenuItem_Simulation = item("MenuItem_Simulation", "Simulation");
    MenuItem_Simulation_RandomLightSimulation =
        item("MenuItem_Simulation_RandomLightSimulation", "Random Light Simulation");
    MenuItem_Sound = item("MenuItem_Sound", "&Sound");
    MenuItem_Sound_GetSound = item("MenuItem_Sound_GetSound", "&Get Sound");
    MenuItem_Sound_N2 = item("MenuItem_Sound_N2", "-");
    MenuItem_Sound_SoundOn = item("MenuItem_Sound_SoundOn", "&Sound On");
    MenuItem_Help = item("MenuItem_Help", "&Help");
    MenuItem_Help_VisitWebSite = item("MenuItem_Help_VisitWebSite", "&Visit Web Site");
    MenuItem_Help_About = item("MenuItem_Help_About", "&About...", "Show program information");

    TMenuItem* root = MainMenu->Items();
    root->Add(MenuItem_File);
    MenuItem_File->Add(MenuItem_File_PrintSetup);
    MenuItem_File->Add(MenuItem_File_N1);
    MenuItem_File->Add(MenuItem_File_Exit);
    root->Add(MenuItem_Simulation);
    MenuItem_Simulation->Add(MenuItem_Simulation_RandomLightSimulation);
    root->Add(MenuItem_Sound);
    MenuItem_Sound->Add(MenuItem_Sound_SoundOn);
    MenuItem_Sound->Add(MenuItem_Sound_N2);
    MenuItem_Sound->Add(MenuItem_Sound_GetSound);
    // Help goes into the bar empty; the constructor fills it, since its separator is made there.
    root->Add(MenuItem_Help);

    MenuItem_File_PrintSetup->OnClick = [this](TObject* s) { FilePrintSetup(s); };
    MenuItem_File_Exit->OnClick = [this](TObject* s) { MenuItem_File_ExitClick(s); };
    MenuItem_Simulation_RandomLightSimulation->OnClick = [this](TObject* s) {
        MenuItem_Simulation_RandomLightSimulationClick(s);
    };
    MenuItem_Sound_GetSound->OnClick = [this](TObject* s) { MenuItem_Sound_GetSoundClick(s); };
    MenuItem_Sound_SoundOn->OnClick = [this](TObject* s) { MenuItem_Sound_SoundOnClick(s); };
    MenuItem_Help_VisitWebSite->OnClick = [this](TObject* s) {
        MenuItem_Help_VisitWebSiteClick(s);
    };
    MenuItem_Help_About->OnClick = [this](TObject* s) { MenuItem_Help_AboutClick(s); };
}

void TMainForm::createButtons() {
    static const char* const captions[PanelCount] = {"One", "Two", "Three", "Four", "Five", "Six"};
    for (int i = 0; i < PanelCount; ++i) {
        auto* button = new TBitBtn(this);
        button->SetName(QStringLiteral("BitBtnPanel%1").arg(i + 1));
        button->SetParent(this);
        button->SetBounds(52 * i, 0, 49, 33);
        button->SetCaption(QString::fromLatin1(captions[i]));
        button->SetTabOrder(i);
        // i is captured by value, so each button keeps its own number; panels count from 1, the
        // array from 0.
        button->OnClick = [this, i](TObject*) { BitBtnPanelClick(i + 1); };
        BitBtnPanel[i] = button;
    }
}

void TMainForm::FormCreate(TObject*) {
    m_settings = std::make_unique<TRegIniFile>(QStringLiteral("Software\\Dunmere Company"));
    m_settings->SetRootKey(HKEY_CURRENT_USER);
    // Leaving the program and coming back both hide the panels' buttons, so a return starts with
    // them hidden too.
    Application->OnDeactivate = [this](TObject* s) { HideAllPanelButtons(s); };
    Application->OnActivate = [this](TObject* s) { HideAllPanelButtons(s); };
    // The hand must be in slot 1 before slot 1 is chosen as the screen's cursor.
    Screen->SetCursors(1, Resources::LoadCursor(HInstance, QStringLiteral("CURSOR_HAND")));
    Screen->SetCursor(1);
}

void TMainForm::FormShow(TObject*) {
    for (TPanelFrame* panel : AllPanels())
        panel->SetIcon(Image_Panel_Icon->Picture());
    for (TPanelFrame* panel : AllPanels())
        MaskPanelCorners(panel->ImageBase);
    // Each showing reads the stored path again, empty if there is none, and replaces a FileName
    // set before it, such as one from useHumFile.
    OpenDialogSoundFile.FileName = m_settings->ReadString(
        QString::fromLatin1(SoundSection), QString::fromLatin1(SoundValue), QString());
}

void TMainForm::FormCloseQuery(TObject*, bool& CanClose) {
    // Only Yes lets the form close; any other way out of the question leaves it open.
    CanClose = MessageDlg(QStringLiteral("Are you sure you want to exit?"),
                          TMsgDlgType::mtConfirmation, mbYes | mbNo, 0) == mrYes;
}

void TMainForm::FormClose(TObject*, TCloseAction&) {}

void TMainForm::FormDestroy(TObject*) {
    m_settings.reset();
}

void TMainForm::BitBtnPanelClick(int number) {
    PanelByNumber(number)->Show();
}

void TMainForm::FilePrintSetup(TObject*) {
    PrintSetupDialog.Execute(this);
}

void TMainForm::MenuItem_File_ExitClick(TObject*) {
    // Close raises OnCloseQuery, so the exit question is asked here as it is for the window's own
    // close button.
    Close();
}

void TMainForm::MenuItem_Simulation_RandomLightSimulationClick(TObject*) {
    TMenuItem* item = MenuItem_Simulation_RandomLightSimulation;
    // The mark is flipped first and the timer then copies it, so a click realigns the two even
    // after the MQTT generator hook has switched the timer alone.
    item->SetChecked(!item->Checked());
    Timer_Random->SetEnabled(item->Checked());
}

void TMainForm::Timer_RandomTimer(TObject*) {
    for (TPanelFrame* panel : AllPanels())
        panel->RandomizeLights();
}

void TMainForm::MenuItem_Sound_GetSoundClick(TObject*) {
    // A cancelled dialog writes nothing. A new choice does not restart a playing hum; it is used
    // when Sound On is next switched on.
    if (OpenDialogSoundFile.Execute(this))
        m_settings->WriteString(QString::fromLatin1(SoundSection), QString::fromLatin1(SoundValue),
                                OpenDialogSoundFile.FileName);
}

void TMainForm::MenuItem_Sound_SoundOnClick(TObject*) {
    if (MenuItem_Sound_SoundOn->Checked()) {
        MenuItem_Sound_SoundOn->SetChecked(false);
        // A null sound stops the one that is playing.
        sndPlaySound(nullptr, SND_ASYNC);
        return;
    }
    const std::optional<QByteArray> buffer = SoundPlayBuffer(OpenDialogSoundFile.FileName);
    // The mark records the choice, not the playing: it goes on even when the path is over the
    // limit and no sound is started.
    MenuItem_Sound_SoundOn->SetChecked(true);
    // SND_ASYNC returns at once, and SND_LOOP repeats the file until another sndPlaySound call
    // ends it.
    if (buffer)
        sndPlaySound(buffer->constData(), SND_ASYNC | SND_LOOP);
}

void TMainForm::MenuItem_Help_VisitWebSiteClick(TObject*) {
    ShellExecute(this, QStringLiteral("open"), QStringLiteral(KELVOR_HOME_PAGE), QString(""),
                 QString(""), SW_SHOWNORMAL);
}

void TMainForm::MenuItem_Help_AboutClick(TObject*) {
    MessageDlg(AboutText(Application->Title()), TMsgDlgType::mtInformation, mbOK, 0);
}

void TMainForm::HideAllPanelButtons(TObject*) {
    for (TPanelFrame* panel : AllPanels())
        panel->ShowButtons(false);
    // Lets waiting events run, so the hidden buttons can be repainted before this returns; other
    // handlers may therefore run inside this call.
    Application->ProcessMessages();
}

void TMainForm::MaskPanelCorners(TImage* ImageBase) {
    TCanvas* canvas = ImageBase->Canvas();
    // Copies, since the canvas's own brush and pen are changed in place and must be put back for
    // later drawing.
    TBrush spareBrush;
    TPen sparePen;
    spareBrush.Assign(*canvas->Brush());
    sparePen.Assign(*canvas->Pen());
    // Brush and pen are both white because Polygon fills with one and outlines with the other;
    // another pen colour would leave a line around the mask.
    canvas->Brush()->SetColor(clWhite);
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Pen()->SetColor(clWhite);
    canvas->Pen()->SetStyle(TPenStyle::psSolid);
    canvas->Polygon(RightCornerMask());
    canvas->Polygon(LeftCornerMask());
    canvas->Brush()->Assign(spareBrush);
    canvas->Pen()->Assign(sparePen);
}

// The point note dialog: the note's length, the voice note's and the photo's buttons, and the
// camera program started with three whole arguments and waited for without blocking.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/jobdata/PointAttachments.h"
#include "app/measure/NoteDlg.h"
#include "app/measure/tests/MeasureDoubles.h"
#include "platform/system/DevicePath.h"
#include "platform/system/WaveAudio.h"
#include "testing/PeerTool.h"
#include "testing/TempDeviceRoot.h"

using namespace mt;

namespace {

class NoteDlgTest : public MeasureTest {
 protected:
  void SetUp() override {
    MeasureTest::SetUp();
    root_ = tw::testing::MakeTempFolder();
    // Stops here on an empty path, because root_ / "Jobs" would then be a relative path and the
    // folders would be made in the working directory.
    ASSERT_FALSE(root_.empty());
    tw::SetDeviceRoot(root_.string());
    std::filesystem::create_directories(root_ / "Jobs" / "j1");
    std::filesystem::create_directories(root_ / "Jobs" / "a \"b\" c");
    std::filesystem::create_directories(root_ / "Programs");
  }
  // The scripts capture locals of their test by reference, so the script is dropped before another
  // dialog could run it. The device root is reset before its folder is deleted.
  void TearDown() override {
    CMeasureDialog::SetScript(nullptr);
    tw::SetWaveDevice({});
    tw::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
    MeasureTest::TearDown();
  }
  // Binds the dialog to a point in the test's job, with or without a camera.
  void Bind(CNoteDlg& dlg, PNT& pnt, const wchar_t* name, int camera, const wchar_t* folder = L"\\Jobs\\j1\\") {
    // The point is initialised first, so the name has to be copied afterwards. wcsncpy adds no
    // terminator when the name has 32 characters or more; names passed here must be shorter.
    crds_initPnt(&pnt);
    std::wcsncpy(pnt.name, name, 32);
    // The dialog writes the note back into the caller's point on OK, so pnt has to outlive
    // DoModal.
    dlg.SetPoint(pnt);
    dlg.m_strJobFolder = folder;
    dlg.m_bCamera = camera;
    dlg.m_strCameraProgram = L"\\Programs\\Camera.exe";
    dlg.m_sound.SetFolder(dlg.m_strJobFolder);
    dlg.m_sound.SetPointFile(name);
  }
  std::filesystem::path root_;
};

TEST_F(NoteDlgTest, ANoteOfFortyCharactersIsCutToThirtyOne) {
  CNoteDlg dlg;
  PNT pnt;
  Bind(dlg, pnt, L"7", 0);
  CMeasureDialog::SetScript([](CMeasureDialog& d) {
    // Forty characters go in, and the field already holds 31 (three runs of 0 to 9 and one more 0)
    // before OK is pressed.
    d.Type(CNoteDlg::kNote, L"0123456789012345678901234567890123456789");
    EXPECT_TRUE(d.ItemText(CNoteDlg::kNote) == L"0123456789012345678901234567890");
    // Without a camera neither photo button shows.
    EXPECT_FALSE(d.GetDlgItem(CNoteDlg::kTakePhoto)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(CNoteDlg::kDeletePhoto)->IsWindowVisible());
    d.Command(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.m_strNote == L"0123456789012345678901234567890");
  EXPECT_STREQ(pnt.note, L"0123456789012345678901234567890");
}

TEST_F(NoteDlgTest, VoiceNoteButtonsFollowTheFileAndNoKeepsIt) {
  CNoteDlg dlg;
  PNT pnt;
  Bind(dlg, pnt, L"7", 0);
  const std::string file = tw::HostPath(dlg.m_sound.GetPath().GetString());
  // The file must exist before DoModal, since the script checks the buttons as soon as the dialog
  // is up. Its 64 zero bytes are enough, as nothing here plays them.
  std::ofstream(file, std::ios::binary) << std::string(64, '\0');
  // Answers are used up in order: 0 refuses the first delete prompt, 1 accepts the second.
  prompts.answers = {0, 1};
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    EXPECT_FALSE(d.GetDlgItem(CNoteDlg::kRecord)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kPlay)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kDeleteVoice)->IsWindowEnabled());
    d.Command(CNoteDlg::kDeleteVoice);  // no
    EXPECT_TRUE(std::filesystem::exists(file));
    d.Command(CNoteDlg::kDeleteVoice);  // yes
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kRecord)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(CNoteDlg::kPlay)->IsWindowEnabled());
    d.Command(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(NoteDlgTest, CameraGetsThreeWholeArgumentsAndThePhotoStaysInTheJobFolder) {
  // The stub camera: records its arguments, writes a small JPEG to the named file.
  const std::filesystem::path stub = root_ / "Programs" / "Camera.exe";
  const std::filesystem::path log = root_ / "camera.log";
  {
    // The stream has its own block so that the script is flushed and closed before the dialog
    // starts it.
    std::ofstream s(stub);
    // The script logs the argument count and then one argument per line, so an argument split at a
    // space shows up as a wrong count. It then turns the folder's backslashes into slashes and
    // writes the bytes FF D8 FF D9 below the test root.
    s << "#!/bin/sh\n"
      << "printf '%s\\n' \"$#\" \"$1\" \"$2\" \"$3\" > '" << log.string() << "'\n"
      << "dir=$(printf '%s' \"$2\" | tr '\\\\' '/')\n"
      << "printf '\\377\\330\\377\\331' > '" << root_.string() << "'\"$dir$3\"\n";
  }
  std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
  TestApp().Settings().alphaNumericIds = 1;
  // Used raw as a file name, the "..\x" at the end would lead out of the job folder, and the
  // quotes would upset the command line.
  const wchar_t* name = L"say \"cheese\" ..\\x";
  CNoteDlg dlg;
  PNT pnt;
  // The folder ends in a backslash, which in a quoted Windows argument would escape the closing
  // quote unless it is doubled.
  Bind(dlg, pnt, name, 1, L"\\Jobs\\a \"b\" c\\");
  const CString photo = dlg.PhotoPath();
  ASSERT_FALSE(photo.IsEmpty());
  prompts.answers = {0, 1};
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    auto& n = static_cast<CNoteDlg&>(d);
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kTakePhoto)->IsWindowEnabled());
    d.Command(CNoteDlg::kTakePhoto);
    // Command has returned while the camera is still being waited for, which shows that the tap
    // does not block.
    EXPECT_TRUE(n.IsWaitingForCamera());
    // The wait ends while messages are pumped, so the script pumps here instead of sleeping.
    EXPECT_TRUE(tw::PumpUntil([](void* p) { return !static_cast<CNoteDlg*>(p)->IsWaitingForCamera(); }, &n, 10000));
    // With a photo present the take button is off; it comes back after the photo is deleted.
    EXPECT_FALSE(d.GetDlgItem(CNoteDlg::kTakePhoto)->IsWindowEnabled());
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kDeletePhoto)->IsWindowEnabled());
    d.Command(CNoteDlg::kDeletePhoto);  // no
    EXPECT_TRUE(std::filesystem::exists(tw::HostPath(photo.GetString())));
    d.Command(CNoteDlg::kDeletePhoto);  // yes
    EXPECT_FALSE(std::filesystem::exists(tw::HostPath(photo.GetString())));
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kTakePhoto)->IsWindowEnabled());
    d.Command(IDCANCEL);
  });
  dlg.DoModal();
  std::ifstream in(log);
  std::stringstream got;
  got << in.rdbuf();
  const std::wstring file = tw::jobdata::EncodePointFileName(name).GetString();
  // Expected are the count 3, the title, the folder with its quotes and trailing backslash intact,
  // and the encoded point name with .jpg.
  EXPECT_EQ(got.str(),
            "3\nVarnel Layout Camera\n\\Jobs\\a \"b\" c\\\n" + std::string(file.begin(), file.end()) + ".jpg\n");
  // The photo's path lies directly in the job folder.
  EXPECT_EQ(std::filesystem::path(tw::HostPath(photo.GetString())).parent_path(), root_ / "Jobs" / "a \"b\" c");
}

}  // namespace

namespace {

TEST_F(NoteDlgTest, RecordsAVoiceNoteFromTheSoundDeviceAndClosingStopsTheRecorder) {
  // The file-backed sound device of the tests plays this tone into the microphone.
  int status = -1;
  // One second of mono tone at 11025 Hz with 8 bits a sample gives 11025 samples in as many bytes,
  // the figure used below.
  tw::testing::RunTool(
      "sox -n -r 11025 -c 1 -b 8 -e unsigned-integer '" + (root_ / "in.wav").string() + "' synth 1 sine 440", &status);
  ASSERT_EQ(status, 0);
  tw::WaveDeviceSetting device;
  device.kind = tw::WaveDeviceSetting::Kind::File;
  device.inputFile = (root_ / "in.wav").wstring();
  device.outputFile = (root_ / "out.wav").wstring();
  tw::SetWaveDevice(device);
  CNoteDlg dlg;
  PNT pnt;
  Bind(dlg, pnt, L"12", 0);
  const std::string file = tw::HostPath(dlg.m_sound.GetPath().GetString());
  CMeasureDialog::SetScript([&](CMeasureDialog& d) {
    auto& n = static_cast<CNoteDlg&>(d);
    // The checked state is set first, as a tap on a check button does before its command arrives.
    d.CheckDlgButton(CNoteDlg::kRecord, BST_CHECKED);
    d.Command(CNoteDlg::kRecord);
    EXPECT_TRUE(d.GetDlgItem(CNoteDlg::kStop)->IsWindowEnabled());
    EXPECT_TRUE(
        tw::PumpUntil([](void* p) { return static_cast<CNoteDlg*>(p)->m_sound.RecordedBytes() >= 11025; }, &n, 10000));
    d.Command(IDCANCEL);  // still recording: closing stops it
  });
  dlg.DoModal();
  EXPECT_FALSE(dlg.m_sound.IsRecording());
  const std::string soxi = tw::testing::RunTool("soxi '" + file + "'", &status);
  EXPECT_EQ(status, 0) << soxi;
  EXPECT_NE(soxi.find("Sample Rate    : 11025"), std::string::npos) << soxi;
  // The wait above accepts 11025 bytes or more, but the file must hold exactly the one second of
  // tone.
  EXPECT_NE(soxi.find("11025 samples"), std::string::npos) << soxi;
}

}  // namespace

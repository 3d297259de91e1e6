# Library sources compiled alone when the libraries are built in batches (TW_UNITY_LIBS, see
# tw_unity_batches in TwModule.cmake). Each defines a file-local name (a helper, type or
# constant in an anonymous namespace, a static function, a const at namespace scope) that
# another source of its library defines too, or that a header of the global namespace declares
# (which another source of the batch may include); in one batch the two would clash, or worse,
# a helper of one file would join another's overloads. The names follow each file. The other
# sources of a library share no such name, so any order of them batches safely: a new source
# whose file-local names clash with an older one's is added here.
# tw_unity_solo(<target> <source from the repository root> ...)
function(tw_unity_solo target)
  if(NOT TW_UNITY_LIBS OR NOT TARGET ${target})
    return()
  endif()
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

tw_unity_solo(tw_cogo
  app/cogo/AreaCalcDlg.cpp  # Frame, TemplateFor, Units
  app/cogo/BaselineToolbar.cpp  # kNull, kPickCode
  app/cogo/DrawToolbar.cpp  # kNull, kPickCode
  app/cogo/LTPairsDlg.cpp  # Units, kNull
  app/cogo/LTParamDlg.cpp  # kNull
  app/cogo/LocalTransform.cpp  # kNull
  app/cogo/LtParamSet.cpp  # kNull
  app/cogo/PageRotTrans.cpp  # Kind, kFields, kNull
  app/cogo/ParcelTool.cpp  # Frame, kStoreQuestion, kStoreText, kStoreTitle
  app/cogo/PatternDlg.cpp  # Units, kNull
  app/cogo/PatternToolbar.cpp  # Units, kNull, kPi
  app/cogo/TapeDlg.cpp  # TemplateFor, kFields, kNull
  app/cogo/TemplateFile.cpp  # kNull
  app/cogo/TemplateToolbars.cpp  # kNull, kPickCode
  app/cogo/TravIntersect.cpp  # Units, kCaptions, kFields, kNull, ...
  app/cogo/TriangleCalc.cpp  # kNull, kPi
  app/cogo/TriangleDlg.cpp  # Units, kCaptions, kFields, kNull
)
tw_unity_solo(tw_gnss
  app/gnss/G2Base.cpp  # NowMs
  app/gnss/drivers/G2Novatel5.cpp  # Ansi
  app/gnss/drivers/CommandFields.cpp  # gnss::AnsiText (CommandText.h has an inline one)
  app/gnss/drivers/G2Leica.cpp  # Ansi, kSeparators
  app/gnss/drivers/G2Altus.cpp  # Ansi, kDiffCorrUsage, kRtkModes
  app/gnss/drivers/G2AltusParser.cpp  # kRadToDeg
  app/gnss/drivers/G2AltusLink.cpp  # Ansi, kDiffCorrUsage, kRtkModes
)
tw_unity_solo(tw_gnssui
  app/gnssui/GPSAveraging.cpp  # Text
  app/gnssui/GPSDlgMeas.cpp  # Distance, G2Message, IDS_TITLE, Units, ...
  app/gnssui/GPSDlgRef.cpp  # Angle, Enable, G2Message, Show, ...
  app/gnssui/GPSLinkPage.cpp  # Among, Enable, Show, kBaudRates
  app/gnssui/GPSPosition.cpp  # Ansi, Text
  app/gnssui/GPSRadioPage.cpp  # Enable, Show, Text
  app/gnssui/GPSStatusDialogs.cpp  # Angle, Distance, Units, kRed
  app/gnssui/GeoSelectDlg.cpp  # IDS_TITLE, Selected, Text
)
tw_unity_solo(tw_jobdata
  app/jobdata/CgPointLQ.cpp  # Present, kDegToRad
  app/jobdata/FindDlg.cpp  # JobUnits, Text
  app/jobdata/PointPick.cpp  # Text, Units
  app/jobdata/PointsBrowse.cpp  # JobUnits, Text
  app/jobdata/SvPnts.cpp  # Text
)
tw_unity_solo(tw_mapview
  app/mapview/3DCtrlBar.cpp  # ButtonDef, MapWindow, kDefs
  app/mapview/3DSettingsDlg.cpp  # Units, kFields
  app/mapview/BackGndMgrDlg.cpp  # Lower
  app/mapview/DxfExport.cpp  # Defined, Lower, MakePnt, kNull
  app/mapview/DxfImport.cpp  # NDCDxf
  app/mapview/InverseReport.cpp  # Line
  app/mapview/InverseToolbar.cpp  # Record, Units, kFields, kPickCode, ...
  app/mapview/InvertTool.cpp  # Units
  app/mapview/LinePartitionToolbar.cpp  # Units, kRoleEntered, kSketch
  app/mapview/NDCModel.cpp  # Defined, MakePnt, kNull
  app/mapview/NDCOverlays.cpp  # Narrow, PathOf
  app/mapview/NDCView.cpp  # PathOf
  app/mapview/NDCWorkarea.cpp  # Defined, Narrow, PathOf
  app/mapview/OffsetToolbar.cpp  # Units, kPickCode, kRoleEntered, kSketch
  app/mapview/PointTool.cpp  # ButtonDef, kDefs, kPickCode, kSketch
  app/mapview/SelectLineToolbar.cpp  # Record, kFields, kPickCode, kSketch
  app/mapview/ViewControlDlg.cpp  # ButtonDef, MapWindow, kDefs
)
tw_unity_solo(tw_measure
  app/measure/MeasureSeams.cpp  # Units
  app/measure/SurveyManager.cpp  # HasDistance, OnUiThread
  app/measure/ObservationScreens.cpp  # Text
  app/measure/CheckDlgs.cpp  # Angle, Distance, HasDistance, Text
  app/measure/SurveyChecks.cpp  # Text
  app/measure/TravDefineDlg.cpp  # Text
  app/measure/TravCloseDlg.cpp  # Angle, Distance, Text
  app/measure/SurveyTraverse.cpp  # Text
  app/measure/ResectionBar.cpp  # OnUiThread
  app/measure/LineDlgs.cpp  # Has, Manager, Text
  app/measure/PlanarProjDlg.cpp  # Text
  app/measure/ReferenceLineDlg.cpp  # Text, kRadToDeg
  app/measure/TrilaterationDlg.cpp  # Has, Text
)
tw_unity_solo(tw_rawdata
  app/rawdata/CSVViewerDlg.cpp  # kCannotReadText, kTitleText
  app/rawdata/FigureList.cpp  # kCodeText, kTitleText
  app/rawdata/RawToolbar.cpp  # kCloseKeyText, kTitleText
)
tw_unity_solo(tw_roads
  app/roads/AlignEditor.cpp  # KindText, Text
  app/roads/AlignSettings.cpp  # kSaveFailed, kTitle
  app/roads/AlignmentDlg.cpp  # kDeleteQuestion, kDeleteTitle, kTipSettings, kTitle
  app/roads/EditorSeams.cpp  # g_ui
  app/roads/SpiralEditor.cpp  # East, North
  app/roads/SurfaceMgrDlg.cpp  # kSaveFailed, kTipSettings, kTitle
  app/roads/SurfaceVolumeDlg.cpp  # kTitle
  app/roads/TemplateTool.cpp  # Percent, kDeleteQuestion, kTitle
  app/roads/ZoneEditorDlg.cpp  # Percent, kDeleteTitle, kTitle
)
tw_unity_solo(tw_shell
  app/shell/DlgStart.cpp  # kBackImage, kGrid, kNameField
  app/shell/FileBrowseDlg.cpp  # kNameField, kTree
  app/shell/KeyMapDlg.cpp  # kCheck, kDefaults, kGrid
  app/shell/MainFrmCogo.cpp  # kParcelsListCommand
  app/shell/OptionTree.cpp  # FillRect, Line
  app/shell/ProgramSettings.cpp  # kDefaults, kSettings
  app/shell/SurveyUtilityParse.cpp  # kOneSixtieth
  app/shell/WaitDlg.cpp  # kText
)
tw_unity_solo(tw_stakeout
  app/stakeout/StakeBar.cpp  # Def
  app/stakeout/StakeListDlg.cpp  # kTitle
  app/stakeout/StakeNavigation.cpp  # Def
)
tw_unity_solo(tw_totalstation
  app/totalstation/T2Parsers.cpp  # Dbl, StartsWith, kFoot
  app/totalstation/T2Register.cpp  # StartsWith
  app/totalstation/T2Etx.cpp  # SetText, StartsWith, kFoot
  app/totalstation/T2Robotic.cpp  # SetCommand, StartsWith, kFoot
  app/totalstation/T2Motion.cpp  # Build, Finite, k5600Robot, kGeoComRobot, ...
  app/totalstation/T2Switches.cpp  # k5600Robot, kGeoComRobot, kMzq, kRobotic, ...
)
tw_unity_solo(tw_totalstation_program
  app/totalstation/T2LevelDlg.cpp  # Text
  app/totalstation/T2DialogBar.cpp  # Text, kMetre
  app/totalstation/T2Pages.cpp  # Show, Text, Units, kMetre, ...
  app/totalstation/T2CommPages.cpp  # Show, Text
  app/totalstation/T2MotionDlgs.cpp  # Text
)
tw_unity_solo(tw_graphics
  platform/graphics/QtRenderer.cpp  # Surface, Surfaces
)
tw_unity_solo(tw_resources
  platform/resources/ResourceCompiler.cpp  # ReadFile
)
tw_unity_solo(tw_system
  platform/system/DevicePath.cpp  # Fold, State
  platform/system/Registry.cpp  # Fold
  platform/system/WaveAudio.cpp  # Le16, Le32
)
tw_unity_solo(tw_tables
  platform/tables/Expr4.cpp  # Upper
)
tw_unity_solo(twsurface_api
  surface/api/SurfaceMath.cpp  # is_no_data
  surface/api/kvApi.cpp  # vol_prism
)
tw_unity_solo(twsurface_contour
  surface/contour/Volume.cpp  # Piece
)
tw_unity_solo(twsurface_tin
  surface/tin/DelaunayCore.cpp  # DelaunayMesh
  surface/tin/Densify.cpp  # line_last
)
tw_unity_solo(tw_base
  tools/base/ScreenBuffer.cpp  # Start
)
tw_unity_solo(tw_base_data
  tools/base/CgPointDB.cpp  # kCreateFields, kFieldNames, kTags
  tools/base/FeatureCodeFile.cpp  # F
)
tw_unity_solo(tw_model
  tools/model/Curve.cpp  # kDegToRad
)

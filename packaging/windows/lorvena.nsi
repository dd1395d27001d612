; The Windows installer: the program, the Qt and MinGW libraries it loads, the
; Qt plugins it needs, Qt's Czech texts and the manual, laid out as Qt expects
; them (bin\, plugins\, translations\, share\lorvena\). Every file is named
; here, so that the installer holds nothing by chance and the uninstaller
; removes exactly what was installed. The clerk's data under
; %APPDATA%\Lorvena is never touched.
;
; makensis is given: VERSION (7.41), OUTFILE, PROGRAM (the stripped
; lorvena.exe), ICON, QT (Qt's prefix), JPEG (libjpeg-turbo's DLL),
; MINGW_STDCXX, MINGW_GCC, MINGW_PTHREAD (the runtime DLLs), TRANSLATIONS
; (Qt's .qm files), MANUAL (the manual's folder) and QTCONF.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"

Name "Lorvena ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Lorvena"
InstallDirRegKey HKLM "Software\Lorvena" "InstallDir"
BrandingText "Lorvena ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1029 "ProductName" "Lorvena"
VIAddVersionKey /LANG=1029 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1029 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1029 "FileDescription" "Instalace programu Lorvena"
VIAddVersionKey /LANG=1029 "CompanyName" "Lorvena"
VIAddVersionKey /LANG=1029 "LegalCopyright" "Lorvena"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\lorvena.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Lorvena"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Program Lorvena potřebuje 64bitová Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Lorvena"
    SetShellVarContext all

    SetOutPath "$INSTDIR\bin"
    File "/oname=lorvena.exe" "${PROGRAM}"
    File "/oname=qt.conf" "${QTCONF}"
    File "${QT}\bin\Qt6Core.dll"
    File "${QT}\bin\Qt6Gui.dll"
    File "${QT}\bin\Qt6Widgets.dll"
    File "${QT}\bin\Qt6Network.dll"
    File "${QT}\bin\Qt6Sql.dll"
    File "${QT}\bin\Qt6PrintSupport.dll"
    File "${JPEG}"
    File "${MINGW_STDCXX}"
    File "${MINGW_GCC}"
    File "${MINGW_PTHREAD}"

    SetOutPath "$INSTDIR\plugins\platforms"
    File "${QT}\plugins\platforms\qwindows.dll"
    SetOutPath "$INSTDIR\plugins\styles"
    File "${QT}\plugins\styles\qwindowsvistastyle.dll"
    SetOutPath "$INSTDIR\plugins\sqldrivers"
    File "${QT}\plugins\sqldrivers\qsqlite.dll"
    SetOutPath "$INSTDIR\plugins\tls"
    File "${QT}\plugins\tls\qschannelbackend.dll"
    SetOutPath "$INSTDIR\plugins\imageformats"
    File "${QT}\plugins\imageformats\qjpeg.dll"
    File "${QT}\plugins\imageformats\qgif.dll"
    File "${QT}\plugins\imageformats\qico.dll"

    SetOutPath "$INSTDIR\translations"
    File "${TRANSLATIONS}\qt_cs.qm"
    File "${TRANSLATIONS}\qtbase_cs.qm"

    SetOutPath "$INSTDIR\share\lorvena"
    File "${MANUAL}\lorvena-manual.md"
    File "${MANUAL}\hlavni-okno.png"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Lorvena.lnk" "$INSTDIR\bin\lorvena.exe" "" "$INSTDIR\bin\lorvena.exe" 0

    WriteRegStr HKLM "Software\Lorvena" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Lorvena"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\lorvena.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Lorvena"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the section above put in place, file by file; the folders go
; only when empty, so that nothing else that lies there is lost.
Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\Lorvena.lnk"

    Delete "$INSTDIR\bin\lorvena.exe"
    Delete "$INSTDIR\bin\qt.conf"
    Delete "$INSTDIR\bin\Qt6Core.dll"
    Delete "$INSTDIR\bin\Qt6Gui.dll"
    Delete "$INSTDIR\bin\Qt6Widgets.dll"
    Delete "$INSTDIR\bin\Qt6Network.dll"
    Delete "$INSTDIR\bin\Qt6Sql.dll"
    Delete "$INSTDIR\bin\Qt6PrintSupport.dll"
    Delete "$INSTDIR\bin\libjpeg-62.dll"
    Delete "$INSTDIR\bin\libstdc++-6.dll"
    Delete "$INSTDIR\bin\libgcc_s_seh-1.dll"
    Delete "$INSTDIR\bin\libwinpthread-1.dll"
    RMDir "$INSTDIR\bin"

    Delete "$INSTDIR\plugins\platforms\qwindows.dll"
    RMDir "$INSTDIR\plugins\platforms"
    Delete "$INSTDIR\plugins\styles\qwindowsvistastyle.dll"
    RMDir "$INSTDIR\plugins\styles"
    Delete "$INSTDIR\plugins\sqldrivers\qsqlite.dll"
    RMDir "$INSTDIR\plugins\sqldrivers"
    Delete "$INSTDIR\plugins\tls\qschannelbackend.dll"
    RMDir "$INSTDIR\plugins\tls"
    Delete "$INSTDIR\plugins\imageformats\qjpeg.dll"
    Delete "$INSTDIR\plugins\imageformats\qgif.dll"
    Delete "$INSTDIR\plugins\imageformats\qico.dll"
    RMDir "$INSTDIR\plugins\imageformats"
    RMDir "$INSTDIR\plugins"

    Delete "$INSTDIR\translations\qt_cs.qm"
    Delete "$INSTDIR\translations\qtbase_cs.qm"
    RMDir "$INSTDIR\translations"

    Delete "$INSTDIR\share\lorvena\lorvena-manual.md"
    Delete "$INSTDIR\share\lorvena\hlavni-okno.png"
    RMDir "$INSTDIR\share\lorvena"
    RMDir "$INSTDIR\share"

    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\Lorvena"
SectionEnd

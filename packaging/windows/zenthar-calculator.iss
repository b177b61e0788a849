; The Windows installer (Inno Setup 6): the VST3 bundle where every VST3 host
; looks for it, the Standalone app with a Start-menu entry, an uninstaller;
; 64-bit Windows only, installed for all users (the VST3 folder needs
; administrator rights).
;
; scripts/windows-ci.sh compiles it with iscc:
;   /DAppVersion=<VERSION>   the release, read from VERSION
;   /DInputDir=<folder>      the build's artefacts folder (Release), holding
;                            VST3\Zenthar Calculator.vst3 and
;                            Standalone\Zenthar Calculator.exe
;   /DSignWith=<name>        optional: the iscc /S<name>= sign tool that signs
;                            the uninstaller and the installer itself

#ifndef AppVersion
  #error AppVersion is not defined: compile with iscc /DAppVersion=<VERSION>
#endif
#ifndef InputDir
  #error InputDir is not defined: compile with iscc /DInputDir=<the build's artefacts folder>
#endif

#define ProductName "Zenthar Calculator"
#define Maker "Quandrel"

[Setup]
; The product's one identity for Windows: the uninstaller and every later
; installer find an installed copy by it. Never change it.
AppId={{C2E7F522-19E2-41A9-97D4-228DDF9A52C0}
AppName={#ProductName}
AppVersion={#AppVersion}
AppVerName={#ProductName} {#AppVersion}
AppPublisher={#Maker}
AppPublisherURL=https://quandrel.audio
AppSupportURL=https://quandrel.audio
VersionInfoVersion={#AppVersion}
VersionInfoCompany={#Maker}
VersionInfoProductName={#ProductName}
DefaultDirName={autopf}\{#Maker}\{#ProductName}
DisableProgramGroupPage=yes
PrivilegesRequired=admin
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
LicenseFile=..\..\LICENSE
UninstallDisplayName={#ProductName}
UninstallDisplayIcon={app}\{#ProductName}.exe
WizardStyle=modern
Compression=lzma2
SolidCompression=yes
OutputBaseFilename=zenthar-calculator-{#AppVersion}-windows-x64-setup
#ifdef SignWith
SignTool={#SignWith}
SignedUninstaller=yes
#endif

[Files]
Source: "{#InputDir}\VST3\{#ProductName}.vst3\*"; DestDir: "{commoncf64}\VST3\{#ProductName}.vst3"; Flags: ignoreversion recursesubdirs createallsubdirs
Source: "{#InputDir}\Standalone\{#ProductName}.exe"; DestDir: "{app}"; Flags: ignoreversion

[Icons]
Name: "{autoprograms}\{#ProductName}"; Filename: "{app}\{#ProductName}.exe"

[Run]
Filename: "{app}\{#ProductName}.exe"; Description: "{cm:LaunchProgram,{#ProductName}}"; Flags: nowait postinstall skipifsilent

export { SettingsDialog, type SettingsDialogProps, type SettingsSection } from "../settings/SettingsDialog";

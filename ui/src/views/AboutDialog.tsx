export { AboutDialog, type AboutDialogProps } from "../settings/AboutDialog";

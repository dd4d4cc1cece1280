export { EditorTabStrip, type EditorTabStripProps } from "../editor/EditorTabStrip";

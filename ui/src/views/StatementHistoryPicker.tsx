export { StatementHistoryPicker, type StatementHistoryPickerProps } from "../history/StatementHistoryPicker";

import { Icon, type IconProps } from "./Icon";

// The icon set: line drawings on a 16 by 16 grid.

const filled = { fill: "currentColor", stroke: "none" } as const;

export const ChevronRightIcon = (p: IconProps) => (
  <Icon {...p}><path d="M6 3.5 10.5 8 6 12.5" /></Icon>
);
export const ChevronDownIcon = (p: IconProps) => (
  <Icon {...p}><path d="M3.5 6 8 10.5 12.5 6" /></Icon>
);
export const PlayIcon = (p: IconProps) => (
  <Icon {...p}><path d="M4.5 2.8v10.4L13 8z" {...filled} /></Icon>
);
export const StopIcon = (p: IconProps) => (
  <Icon {...p}><rect x="4" y="4" width="8" height="8" rx="1.2" {...filled} /></Icon>
);
export const RefreshIcon = (p: IconProps) => (
  <Icon {...p}><path d="M13 8a5 5 0 1 1-1.5-3.55" /><path d="M12 1.8v3h-3" /></Icon>
);
export const CopyIcon = (p: IconProps) => (
  <Icon {...p}><rect x="5.5" y="5.5" width="8" height="8" rx="1.5" /><path d="M10.5 3.5V3a1.5 1.5 0 0 0-1.5-1.5H4A1.5 1.5 0 0 0 2.5 3v5A1.5 1.5 0 0 0 4 9.5h.5" /></Icon>
);
export const CheckIcon = (p: IconProps) => (
  <Icon {...p}><path d="M3 8.5 6.5 12 13 4.5" /></Icon>
);
export const CloseIcon = (p: IconProps) => (
  <Icon {...p}><path d="M4 4l8 8M12 4l-8 8" /></Icon>
);
export const SettingsIcon = (p: IconProps) => (
  <Icon {...p}><circle cx="8" cy="8" r="2.2" /><path d="M8 1.5v2M8 12.5v2M1.5 8h2M12.5 8h2M3.4 3.4l1.4 1.4M11.2 11.2l1.4 1.4M3.4 12.6l1.4-1.4M11.2 4.8l1.4-1.4" /></Icon>
);
export const WarningIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 2 14.5 13.5h-13z" /><path d="M8 6.5v3" /><circle cx="8" cy="11.6" r=".4" /></Icon>
);
export const ErrorIcon = (p: IconProps) => (
  <Icon {...p}><circle cx="8" cy="8" r="6.5" /><path d="M5.7 5.7l4.6 4.6M10.3 5.7l-4.6 4.6" /></Icon>
);
export const Spinner = ({ className, title }: IconProps) => (
  <Icon className={["animate-wb-spin", className].filter(Boolean).join(" ")} title={title}>
    <path d="M8 2a6 6 0 1 1-6 6" />
  </Icon>
);
export const SidePanelIcon = (p: IconProps) => (
  <Icon {...p}><rect x="1.5" y="2.5" width="13" height="11" rx="2" /><path d="M10.5 2.5v11" /></Icon>
);
export const OpenInEditorIcon = (p: IconProps) => (
  <Icon {...p}><path d="M13.5 9v3.5a1 1 0 0 1-1 1h-9a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1H7" /><path d="M9.5 2.5h4v4M13.5 2.5 7.5 8.5" /></Icon>
);
export const NewChatIcon = (p: IconProps) => (
  <Icon {...p}><path d="M2.5 3.5a1 1 0 0 1 1-1h9a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H7l-3 2.5v-2.5h-.5a1 1 0 0 1-1-1z" /><path d="M8 5v4M6 7h4" /></Icon>
);
export const ExplorerIcon = (p: IconProps) => (
  <Icon {...p}><rect x="1.5" y="1.5" width="4" height="4" rx="1" /><rect x="10.5" y="6" width="4" height="4" rx="1" /><rect x="10.5" y="11" width="4" height="3.5" rx="1" /><path d="M3.5 5.5v7.3h7M3.5 8h7" /></Icon>
);
export const HistoryIcon = (p: IconProps) => (
  <Icon {...p}><path d="M2.5 8a5.5 5.5 0 1 0 1.6-3.9" /><path d="M2 2.5v2.5h2.5" /><path d="M8 5v3l2 1.5" /></Icon>
);
export const SidebarIcon = (p: IconProps) => (
  <Icon {...p}><rect x="1.5" y="2.5" width="13" height="11" rx="2" /><path d="M5.5 2.5v11" /></Icon>
);
export const SendIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 13V3M3.5 7.5 8 3l4.5 4.5" /></Icon>
);
export const ShieldIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 1.5 13.5 3.5V8c0 3.2-2.4 5.5-5.5 6.5C4.9 13.5 2.5 11.2 2.5 8V3.5z" /></Icon>
);
export const ModelIcon = (p: IconProps) => (
  <Icon {...p}><rect x="2.5" y="5" width="11" height="8.5" rx="2" /><path d="M8 5V2.8" /><circle cx="8" cy="2.2" r="1" {...filled} /><circle cx="6" cy="9" r=".8" /><circle cx="10" cy="9" r=".8" /></Icon>
);
export const TableIcon = (p: IconProps) => (
  <Icon {...p}><rect x="1.5" y="2.5" width="13" height="11" rx="1.5" /><path d="M1.5 6h13M1.5 9.5h13M6 6v7.5" /></Icon>
);
export const PlusIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 3v10M3 8h10" /></Icon>
);
export const MoreIcon = (p: IconProps) => (
  <Icon {...p}><circle cx="3.5" cy="8" r="1.3" {...filled} /><circle cx="8" cy="8" r="1.3" {...filled} /><circle cx="12.5" cy="8" r="1.3" {...filled} /></Icon>
);
export const GoToIcon = (p: IconProps) => (
  <Icon {...p}><path d="M2 8h8.5M7.5 4.5 11 8l-3.5 3.5M13.5 3v10" /></Icon>
);
export const LibraryIcon = (p: IconProps) => (
  <Icon {...p}><path d="M3 2.5h8.5a1 1 0 0 1 1 1v10H4a1 1 0 0 1-1-1z" /><path d="M3 12.5a1 1 0 0 1 1-1h8.5M6 5.5h4" /></Icon>
);
export const DownloadIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 2v8.5M4.5 7 8 10.5 11.5 7M2.5 13.5h11" /></Icon>
);
export const TerminalIcon = (p: IconProps) => (
  <Icon {...p}><rect x="1.5" y="2.5" width="13" height="11" rx="2" /><path d="M4.5 6.5 6.5 8.5l-2 2M8.5 10.5h3" /></Icon>
);
export const SortAscendingIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 13V3M4.5 6.5 8 3l3.5 3.5" /></Icon>
);
export const SortDescendingIcon = (p: IconProps) => (
  <Icon {...p}><path d="M8 3v10M4.5 9.5 8 13l3.5-3.5" /></Icon>
);
export const ChartIcon = (p: IconProps) => (
  <Icon {...p}><path d="M2 2v12h12" /><path d="M5 11V8M8.5 11V5M12 11V7" /></Icon>
);
export const CodeIcon = (p: IconProps) => (
  <Icon {...p}><path d="M5.5 4.5 2 8l3.5 3.5M10.5 4.5 14 8l-3.5 3.5" /></Icon>
);
export const SearchIcon = (p: IconProps) => (
  <Icon {...p}><circle cx="7" cy="7" r="4.5" /><path d="M10.5 10.5 14 14" /></Icon>
);

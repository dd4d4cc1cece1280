import type { ComponentType } from "react";
import type { ViewId } from "../frameStore";
import { ActivityHost } from "./ActivityHost";
import { ChatHost } from "./ChatHost";
import { ExplorerHost } from "./ExplorerHost";
import { LibraryHost } from "./LibraryHost";

// The views of the main area, in the order they are mounted. Each host reads what its view needs
// from the frame (state through `useFrameState`, commands on `useFrameStore`, the page-wide hooks
// through `useFrameServices`) and passes it as the view's own props; a view that arrives changes
// its host only.
export const viewHosts: readonly { id: ViewId; Host: ComponentType }[] = [
  { id: "chat", Host: ChatHost },
  { id: "explorer", Host: ExplorerHost },
  { id: "library", Host: LibraryHost },
  { id: "activity", Host: ActivityHost },
];

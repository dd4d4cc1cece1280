import { ActivityPanel } from "../../views/ActivityPanel";
import { useFrameStore, useRefreshToken } from "../frameContext";

/** The activity view: it reloads when a statement run or a chat turn ends. */
export function ActivityHost() {
  const store = useFrameStore();
  return <ActivityPanel refreshToken={useRefreshToken("activity")} onOpenInEditor={store.openInEditor} />;
}

import { ErrorIcon, WarningIcon } from "../../theme/icons";
import type { NoticeItem, SessionItem, UserItem } from "../model/chatTypes";
import type { BackendSummary } from "./backendTexts";
import { SessionCard } from "./SessionCard";

/** A single item of the conversation: the user's message, a session, or a notice. */
export function ItemBlock({ item, backend }: { item: UserItem | SessionItem | NoticeItem; backend: BackendSummary }) {
  switch (item.kind) {
    case "user":
      return (
        <div className="flex justify-end pl-12">
          <div className="selectable rounded-2xl bg-surface-sunken px-3.5 py-2 break-words whitespace-pre-wrap" data-user-message>
            {item.text}
          </div>
        </div>
      );
    case "session":
      return <SessionCard item={item} backend={backend} />;
    case "notice": {
      const error = item.tone === "error";
      return (
        <div className={`flex items-start gap-2 ${error ? "text-danger" : "text-warn"}`} data-notice={item.tone}>
          <span className="mt-[3px]">{error ? <ErrorIcon /> : <WarningIcon />}</span>
          <span className="selectable min-w-0 break-words whitespace-pre-wrap">{item.text}</span>
        </div>
      );
    }
  }
}

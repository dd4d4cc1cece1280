import { AboutDialog } from "../views/AboutDialog";
import { AssistantSettings } from "../views/AssistantSettings";
import { SettingsDialog } from "../views/SettingsDialog";
import { useChatService, useFrameState, useFrameStore, useSteadyServices } from "./frameContext";

/** The about and settings dialogs, each mounted only while open. */
export function FrameDialogs() {
  const store = useFrameStore();
  const { status } = useSteadyServices();
  const chat = useChatService();
  const aboutOpen = useFrameState((s) => s.aboutOpen);
  const section = useFrameState((s) => s.settingsSection);
  return (
    <>
      {aboutOpen ? <AboutDialog status={status} onClose={store.closeAbout} /> : null}
      {section !== null ? (
        <SettingsDialog status={status} section={section} onClose={store.closeSettings}>
          {chat.config !== null ? <AssistantSettings config={chat.config} onChanged={store.assistantConfigChanged} /> : null}
        </SettingsDialog>
      ) : null}
    </>
  );
}

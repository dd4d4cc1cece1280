import type { BackendClient } from "./client";

/** Resolves true when the backend placed `text` on the clipboard, false on any failure; never rejects. */
export async function copyToClipboard(client: BackendClient, text: string): Promise<boolean> {
  try {
    await client.clipboardWriteText(text);
    return true;
  } catch {
    return false;
  }
}

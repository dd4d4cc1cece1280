import { render, renderHook, type RenderOptions } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { BackendProvider } from "../backend/context";
import { FakeBackend } from "../backend/fakeClient";

// Test helpers: render a component or a hook under a BackendProvider on a fake backend.

export function renderWithBackend(ui: ReactElement, fake = new FakeBackend(), options?: RenderOptions) {
  const wrapper = ({ children }: { children: ReactNode }) => <BackendProvider client={fake.client}>{children}</BackendProvider>;
  return { fake, ...render(ui, { wrapper, ...options }) };
}

export function renderHookWithBackend<T>(hook: () => T, fake = new FakeBackend()) {
  const wrapper = ({ children }: { children: ReactNode }) => <BackendProvider client={fake.client}>{children}</BackendProvider>;
  return { fake, ...renderHook(hook, { wrapper }) };
}

/** Lets pending promise callbacks run. */
export const flushPromises = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

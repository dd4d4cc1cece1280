import { appTitle } from "./appTitle";

export function App() {
  return (
    <main className="flex h-screen items-center justify-center bg-neutral-50 text-neutral-800">
      <h1 className="text-lg font-semibold">{appTitle()}</h1>
    </main>
  );
}

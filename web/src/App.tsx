import { useEffect, useState } from "react";
import { invoke } from "./ipc";

export function App() {
  const [ping, setPing] = useState<string>("…");

  useEffect(() => {
    invoke<string>("ping")
      .then(setPing)
      .catch((e: unknown) => setPing(`error: ${String(e)}`));
  }, []);

  return (
    <main className="app">
      <h1>Vellacorde</h1>
      <p>
        ping: <output id="ping-result">{ping}</output>
      </p>
    </main>
  );
}

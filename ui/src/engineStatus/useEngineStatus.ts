import { useEffect, useState } from "react";
import { useBackend } from "../backend/context";
import type { EngineStatus } from "../backend/types";
import { initialEngineStatus } from "./engineStatus";

/**
 * The live engine status: subscribes to `engine-status` first, then asks `engine_status` once.
 * The reply is taken only while no event has arrived, so an event that overtook the reply wins.
 * Failures are ignored: the held status waits for the next event.
 */
export function useEngineStatus(): EngineStatus {
  const client = useBackend();
  const [status, setStatus] = useState<EngineStatus>(initialEngineStatus);

  useEffect(() => {
    let mounted = true;
    let eventSeen = false;
    let unsubscribe: (() => void) | null = null;

    client
      .onEngineStatus((next) => {
        if (!mounted) return;
        eventSeen = true;
        setStatus(next);
      })
      .then((off) => {
        if (!mounted) {
          off();
          return;
        }
        unsubscribe = off;
        return client.engineStatus().then((reply) => {
          if (mounted && !eventSeen) setStatus(reply);
        });
      })
      .catch(() => {
        // Nothing to show; the next event brings the status.
      });

    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, [client]);

  return status;
}

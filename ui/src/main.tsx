import "./index.css";
import { createBackendClient } from "./backend/client";
import { createWebkitBridge } from "./backend/transport";
import { startApp } from "./boot";

startApp(createBackendClient(createWebkitBridge()));

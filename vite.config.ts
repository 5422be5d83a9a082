/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The page is embedded in the executable; its sources live in ui/ and the
// build output in dist/, which the native build compresses and links in.
export default defineConfig({
  root: "ui",
  publicDir: "public",
  plugins: [react()],
  base: "/",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2021",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  server: { port: 1420, strictPort: true },
  test: {
    root: ".",
    environment: "jsdom",
    globals: true,
    include: ["ui/**/*.test.{ts,tsx}"],
    setupFiles: ["ui/test-setup.ts"],
    // Canvas tests mount the whole workspace in jsdom; on a busy or small
    // machine the first of them takes seconds, not a fault.
    testTimeout: 20000,
  },
});

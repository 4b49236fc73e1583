import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The native half embeds exactly what this build writes: one page, one script, one
// stylesheet. Keep it that way (no chunks, no split CSS, nothing copied from public/).
export default defineConfig({
  plugins: [react()],
  publicDir: false,
  build: {
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
});

/** @type {import('tailwindcss').Config} */
export default {
  content: ["./ui/index.html", "./ui/**/*.{ts,tsx}"],
  darkMode: "class",
  theme: {
    extend: {
      // The window's smallest size (1000 x 650) and anything shorter than a
      // laptop screen: forms drop their spare room to stay whole.
      screens: { short: { raw: "(max-height: 720px)" } },
      fontFamily: {
        sans: ["Geist", "system-ui", "-apple-system", "sans-serif"],
        mono: ["Geist Mono", "ui-monospace", "monospace"],
      },
    },
  },
  plugins: [],
  // Tailwind gives its utilities' variables their defaults on every element
  // unless told to give them only to the elements whose classes read them;
  // a canvas of a thousand nodes renders about a fifth faster so. Nothing in
  // the page reads those variables outside the classes that set them.
  experimental: { optimizeUniversalDefaults: true },
};

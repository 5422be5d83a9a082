// The light/dark theme: kept in local storage, applied as a class on the root element.
import { useEffect, useState } from "react";

export const THEME_KEY = "varqo-theme";

export function readDarkTheme(storage: Storage = localStorage): boolean {
  return storage.getItem(THEME_KEY) === "dark";
}

export function useTheme(): [boolean, (dark: boolean) => void] {
  const [dark, setDark] = useState(() => readDarkTheme());
  useEffect(() => {
    document.documentElement.classList.toggle("dark", dark);
    localStorage.setItem(THEME_KEY, dark ? "dark" : "light");
  }, [dark]);
  return [dark, setDark];
}

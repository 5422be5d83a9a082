export const MB: number;
export function fill(unit: string, size?: number): string;
export const hostileExtensions: string[];
export function hostileTexts(ext: string): string[];

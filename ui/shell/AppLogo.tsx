export interface AppLogoProps {
  className?: string;
  size?: number;
}

export function AppLogo({ className = "", size = 28 }: AppLogoProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 28 28"
      fill="none"
      xmlns="http://www.w3.org/2000/svg"
      className={className}
      role="img"
      aria-label="Varqo logo"
    >
      <rect width="28" height="28" rx="6" fill="white" stroke="#18181b" strokeWidth="1.5" />
      <circle cx="9" cy="14" r="3.5" fill="#18181b" />
      <circle cx="19" cy="10" r="3.5" fill="#18181b" />
      <circle cx="19" cy="18" r="3.5" fill="#18181b" />
      <path d="M12 14L16 10M12 14L16 18" stroke="#18181b" strokeWidth="1.5" />
    </svg>
  );
}
